#include "app/PortConfigDlg.h"

#include "app/AppTexts.h"
#include "app/Connection.h"
#include "app/PortConfigDlgIds.h"
#include "app/PortListNames.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/MessagePump.h"
#include "ui_PortConfigDlg.h"

#include <QComboBox>
#include <QPushButton>

namespace {

constexpr int kConnectTimerMs = 500;
constexpr int kTicksPerTimer = 200;
constexpr int kConnectTimeoutTicks = 2000;  // ten timer periods, 5 s
constexpr int kTimeoutSettleMs = 600;
constexpr int kDialogLineMode = 0;  // DTR and RTS handshake

// The list entry a drop-down combo has selected, or -1: a text typed into its
// edit field that no longer reads as the chosen entry is no selection.
int ComboSelection(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    if (index < 0 || combo->currentText() != combo->itemText(index))
        return -1;
    return index;
}

}  // namespace

CPortConfigDlg::CPortConfigDlg(CDriveLink& link, QWidget* parent)
    : CDialog(parent), m_link(link), m_ui(std::make_unique<Ui::PortConfigDlg>())
{
    m_ui->setupUi(this);
    // The rates come from the line's one list, in its order.
    for (int baud : kBaudRates)
        m_ui->baudCombo->addItem(QString::number(baud));
    for (QComboBox* combo : {m_ui->portCombo, m_ui->baudCombo})
        combo->setCompleter(nullptr);  // typing completes nothing; it only edits
    connect(m_ui->connectButton, &QPushButton::clicked, this, [this] { OnConnect(); });
    connect(m_ui->disconnectButton, &QPushButton::clicked, this, [this] { OnDisconnect(); });
    connect(m_ui->exitButton, &QPushButton::clicked, this, [this] { OnOK(); });
}

CPortConfigDlg::~CPortConfigDlg() = default;

int CPortConfigDlg::PortSelection() const
{
    return ComboSelection(m_ui->portCombo);
}

int CPortConfigDlg::BaudSelection() const
{
    return ComboSelection(m_ui->baudCombo);
}

void CPortConfigDlg::ShowLinkUp(bool up)
{
    EnableDlgItem(PortConfigIds::kConnect, !up);
    EnableDlgItem(PortConfigIds::kDisconnect, up);
    EnableDlgItem(PortConfigIds::kPort, !up);
    EnableDlgItem(PortConfigIds::kBaud, !up);
    SetDlgItemText(PortConfigIds::kLinkState, QString::fromUtf8(up ? kConnected : kDisconnect));
}

bool CPortConfigDlg::OnInitDialog()
{
    int baudIndex = -1;
    for (int i = 0; i < static_cast<int>(std::size(kBaudRates)); ++i)
        if (kBaudRates[i] == m_nBaudRate)
            baudIndex = i;
    m_ui->baudCombo->setCurrentIndex(baudIndex);

    // The ports there are now: an adapter plugged in since the start is offered too.
    m_link.RefreshPorts();

    QComboBox* ports = m_ui->portCombo;
    ports->clear();
    for (const std::string& name : m_link.Ports())
        ports->addItem(QString::fromStdString(name));
    ShowAdapterNames(ports, m_strSystemRoot);
    if (!m_link.Ports().empty())
        ports->setCurrentIndex(m_link.SelectedPort() < ports->count() ? m_link.SelectedPort() : -1);

    ShowLinkUp(m_link.State().LinkFlag() == 1);
    return true;
}

void CPortConfigDlg::OnConnect()
{
    LinkState& state = m_link.State();
    const int selection = PortSelection();
    // A name typed into the port field is not a list entry: it cannot be opened,
    // and the link in use is left alone.
    if (!m_link.Ports().empty() && selection < 0) {
        ShowMessageBox(kCanNotOpenPortDialogText);
        return;
    }

    if (state.PollRun() == 1 && selection != m_link.SelectedPort()) {
        m_link.TakeDown();
        NotifyLinkChanged();
    }
    SetDlgItemText(PortConfigIds::kLinkState, QString::fromUtf8(kDisconnect));
    if (m_link.Ports().empty()) {
        ShowMessageBox(kNotFoundPortText);
        return;
    }

    if (state.PollRun() == 0) {
        if (const int baud = BaudSelection(); baud >= 0)
            m_nBaudRate = kBaudRates[baud];
        const bool opened = m_link.OpenListed(selection, m_nBaudRate, kDialogLineMode, state.TargetWindow());
        NotifyLinkChanged();
        if (!opened) {
            ShowMessageBox(CanNotOpenMessage(m_link, kCanNotOpenPortDialogText));  // the poll-run flag stays 0
            return;
        }
    }

    // The link check; a second Connect while one runs reuses its window.
    m_dlgProgress.Open();
    m_dlgProgress.SetCaptionLine(QString::fromUtf8(kConnectingCaption));
    m_link.Scheduler().QueueRead(kRegLinkCheck);
    m_link.Scheduler().StartAt(0);
    m_nConnectTicks = 0;
    SetTimer(kConnectTimer, kConnectTimerMs);
}

void CPortConfigDlg::OnDisconnect()
{
    const bool pressedWithFocus = focusWidget() == m_ui->disconnectButton;
    LinkState& state = m_link.State();
    state.SetLinkFlag(0);
    if (state.PollRun() == 1)
        m_link.TakeDown();
    state.SetBusFree(1);
    ShowLinkUp(false);
    // The button just pressed is disabled now, and Qt hands its focus on to
    // "Exit", which a second Enter would press: "Connect" takes it instead.
    if (pressedWithFocus)
        m_ui->connectButton->setFocus(Qt::OtherFocusReason);
    NotifyLinkChanged();
}

void CPortConfigDlg::NotifyLinkChanged()
{
    if (m_onLinkChanged)
        m_onLinkChanged();
}

void CPortConfigDlg::OnTimer(int id)
{
    if (id != kConnectTimer)
        return;
    LinkState& state = m_link.State();
    m_nConnectTicks += kTicksPerTimer;
    m_dlgProgress.m_progress.SetPos(static_cast<int>(m_nConnectTicks * 0.05));

    if (state.LinkFlag() == 1 || m_link.Scheduler().Cursor() == -1) {
        KillTimer(kConnectTimer);
        m_dlgProgress.m_progress.SetPos(100);
        if (state.LinkFlag() == 1) {
            m_dlgProgress.SetCaptionLine(QString::fromUtf8(kConnected));
            ShowLinkUp(true);
        } else {
            m_dlgProgress.SetCaptionLine(QString::fromUtf8(kDisconnect));
            SetDlgItemText(PortConfigIds::kLinkState, QString::fromUtf8(kDisconnect));
        }
        m_dlgProgress.DestroyWindow();
        NotifyLinkChanged();
        return;
    }
    if (m_nConnectTicks < kConnectTimeoutTicks)
        return;

    // Neither an answer nor a give-up in 5 s.
    KillTimer(kConnectTimer);
    m_link.Scheduler().ClearAll();
    m_dlgProgress.SetCaptionLine(QString::fromUtf8(kDisconnect));
    SetDlgItemText(PortConfigIds::kLinkState, QString::fromUtf8(kDisconnect));
    SleepUiMs(kTimeoutSettleMs);
    m_dlgProgress.DestroyWindow();
    m_link.Scheduler().Halt();
    state.SetBusFree(1);
    state.SetLinkFlag(0);
    state.SetGatheredCount(0);
    NotifyLinkChanged();
}

void CPortConfigDlg::OnDestroy()
{
    // The check itself goes on: its answer still reaches the main window.
    KillTimer(kConnectTimer);
    m_dlgProgress.DestroyWindow();
}
