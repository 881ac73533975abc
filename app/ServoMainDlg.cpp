/*
 * Runs the main window: it connects to the drive at start, enables the controls that need a link
 * while there is one, and keeps transfers from running into each other. Register values and link
 * events arrive as messages in OnMessage or through hooks, and go from there to the upload, the
 * fault field, the gain panel and the log line. The notice for kRegLinkCheck drives the link
 * state: it either enables the controls or closes everything that depends on the link and opens
 * the port dialog. Dialogs borrow the link's target window, which has to be given back to this
 * window afterwards.
 */
#include "app/ServoMainDlg.h"

#include <QLabel>

#include "app/AboutDlg.h"
#include "app/AppTexts.h"
#include "app/AppResources.h"
#include "app/Connection.h"
#include "app/ParameterFileActions.h"
#include "app/ParameterFileTexts.h"
#include "app/PortConfigDlg.h"
#include "app/ReportDlgRun.h"
#include "app/ServoApp.h"
#include "link/LinkEventText.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/QtMessageSink.h"
#include "platform/qt/SpinButtonCtrl.h"
#include "ui_ServoMainDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <utility>

using namespace MainIds;

namespace {

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace

// Builds the parts and wires them to each other, without opening a port; that waits for
// OnInitDialog. Several callbacks given to the link capture this window, so the destructor has to
// clear those the link keeps.
CServoMainDlg::CServoMainDlg(CDriveLink& link, QWidget* parent)
    : CDialog(parent),
      m_link(link),
      m_dlgProgress(this),
      m_upload(link.Screens(), m_dlgProgress),
      m_gainPanel(*this, link.Screens(), m_dlgProgress),
      m_ui(std::make_unique<Ui::ServoMainDlg>()),
      m_monitor(*this, link.Screens(), link.Receive())
{
    // Cancel in the upload's progress window takes back the reads not yet answered.
    m_upload.SetReadDropper([this](std::span<const int> a) { m_link.Scheduler().DropQueuedReads(a); });
    InitAppResources();
    m_hIcon = LoadAppIcon();
    m_ui->setupUi(this);
    if (auto* log = qobject_cast<QLineEdit*>(GetDlgItem(kMsgLog)))
        m_pMessageHistory = new CMessageHistory(*log);  // owned by the line
    auto* faultField = new QLabel(this);
    m_ui->bottomRowLayout->insertWidget(m_ui->bottomRowLayout->indexOf(m_ui->linkStateStatic) + 1, faultField);
    m_pFaultField = std::make_unique<CDriveFaultField>(*faultField, link.Screens(), [this] {
        // Only on an idle line, and not in the middle of a transfer of the
        // window's own (an upload, the gains' write): a drive slow to answer
        // must not keep the line busy for what the person asked.
        // (While monitoring the read joins a tick's reads, which keep the line busy.)
        const bool idle =
            m_link.State().BusFree() == 1 && m_link.Scheduler().PendingCount() == 0 && !m_link.State().BurstOpen();
        // The answer comes to the target window. While another window holds that role, OnRegValue
        // here would not see the status, so no read is made.
        return m_link.State().TargetWindow() == GetSafeHwnd() && !m_upload.Running() && !m_gainPanel.Writing() &&
               (idle || m_monitor.Monitoring());
    });
    // While monitoring, the status read goes with a tick's reads.
    m_pFaultField->SetJoinedReads([this] { return m_monitor.Monitoring(); });
    m_monitor.SetAlsoRead([this] { m_pFaultField->ReadIfDue(); });
    // A main window: its own task-bar entry, minimisable, no help button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    // Entry i of kWidthSpins belongs to entry i of kWidthEdits, so the two tables must keep the
    // same order.
    for (int i = 0; i < 4; ++i) {
        if (auto* spin = qobject_cast<CSpinButtonCtrl*>(GetDlgItem(kWidthSpins[i])))
            spin->SetBuddy(qobject_cast<QLineEdit*>(GetDlgItem(kWidthEdits[i])));
    }
    if (auto* exit = qobject_cast<QAbstractButton*>(GetDlgItem(kExit)))
        connect(exit, &QAbstractButton::clicked, this, [this] { OnOK(); });
    if (auto* port = qobject_cast<QAbstractButton*>(GetDlgItem(kPortControl)))
        connect(port, &QAbstractButton::clicked, this, [this] { OnPortControl(); });
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kViewSent)))
        connect(box, &QAbstractButton::clicked, this, [this, box] { m_bViewSent = box->isChecked(); });
    if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(kViewReceived)))
        connect(box, &QAbstractButton::clicked, this, [this, box] { m_bViewReceived = box->isChecked(); });
    ConnectParameterButtons();
    m_monitor.SetUp();
    for (int id : {kCn1Color, kCn2Color, kCn3Color, kCn4Color, kExit})
        m_focusFrames.Watch(GetDlgItem(id));
    m_link.Receive().SetMonitorHook([this](int address) { m_monitor.OnMonitorSample(address); });
    // The connect check is proven only after a whole time-out: a second drive
    // at the address answers within it, and the link is then given up.
    m_link.Receive().SetLinkCheckWatchMs(CReceiveHandler::kWatchForTimeout);

    EnablePreTranslate();
}

CServoMainDlg::~CServoMainDlg()
{
    // Done in this destructor because virtual calls made once the base destructor runs no longer
    // reach the overrides of this class.
    DestroyWindow();
    // The link outlives this window: nothing of it may call back here.
    m_link.Receive().SetEventHook({});
    m_link.Receive().SetMonitorHook({});
}

// Prepares the window, then tries the port. The window handles are set before the event hooks go
// in, since the worker's events are posted to State().MainWindow(), and the hooks go in before
// StartupConnect, so that events of the connecting are already shown.
bool CServoMainDlg::OnInitDialog()
{
    BuildSystemMenu();
    setWindowIcon(m_hIcon);
    SetMainTitle();
    m_monitor.SetWindowMenu(m_pSysMenu);
    m_monitor.ResetControls();

    m_link.Receive().ClearRegisterImage();

    m_link.State().Reset();
    m_bViewSent = false;
    m_bViewReceived = false;

    m_link.State().SetMainWindow(GetSafeHwnd());
    m_link.State().SetTargetWindow(GetSafeHwnd());

    FitToScreen();
    m_monitor.Init();

    if (m_pSettings) {
        ApplySettings(m_pSettings->Load());
        SaySettingsProblem();
    }

    // The controls stay off even when the port opens below. They come on when the link check's
    // notice reaches OnRegValue with the link flag set.
    EnableLinkControls(false);
    InstallLinkEventHooks();

    // An opened port is not yet a link, so only the port field is written here. With no port the
    // field keeps its text.
    switch (StartupConnect(m_link, GetSafeHwnd(), m_nBaudRate)) {
    case StartupResult::Opened:
        SetDlgItemText(kPortState, Text(kPortOpenStartup));
        break;
    case StartupResult::OpenFailed:
        SetDlgItemText(kPortState, Text(kPortNotOpen));
        break;
    case StartupResult::NoPort:
        break;
    }
    return true;
}

// Routes both sources of link events to OnLinkEvent: the receive handler calls it directly, the
// worker by way of a posted message. The scheduler's hook is changed only while the worker stands
// still, because the worker calls it from its own thread. A hook left from before still serves, as
// it asks the state for the main window at each event.
void CServoMainDlg::InstallLinkEventHooks()
{
    m_link.Receive().SetEventHook([this](const LinkEvent& e) { OnLinkEvent(e); });
    // The worker's events come from its thread: posted to the main window.
    // The hook outlives this window, so it keeps only the link's state.
    if (!m_link.Worker().Running()) {
        LinkState& state = m_link.State();
        m_link.Scheduler().SetEventHook([&state](const LinkEvent& e) {
            // The count goes into the upper 16 bits and the address into the lower 16, so each
            // must fit in 16 bits. Count 3 at address 0x0102 travels as 0x00030102, and OnMessage
            // takes it apart the same way.
            const auto packed = static_cast<LPARAM>((static_cast<uint32_t>(e.count) << 16) |
                                                    (static_cast<uint32_t>(e.address) & 0xFFFFu));
            QtMessageSink::Instance().Post(state.MainWindow(), WM_LINK_EVENT, static_cast<WPARAM>(e.kind), packed);
        });
    }
}

void CServoMainDlg::OnLinkEvent(const LinkEvent& e)
{
    // The low 16 bits of the answer are taken as a signed number: 0xFFFE is followed as -2, not
    // 65534.
    if (e.kind == LinkEventKind::WriteAnswered) {
        // The image holds the value now; every box showing the register follows.
        const int32_t value = static_cast<int16_t>(static_cast<uint16_t>(e.value));
        m_gainPanel.FollowWrite(e.address, value);
        if (m_dlgParamConfig)  // one never opened shows nothing to follow
            m_dlgParamConfig->FollowWrite(e.address, value);
    }
    std::string text;
    // Only received frames depend on the check box. Other events are shown whenever they have a
    // text, and an empty text leaves the last line standing.
    if (e.kind == LinkEventKind::FrameReceived) {
        if (!m_bViewReceived)
            return;
        text = DescribeReceivedFrame(e);
    } else {
        text = DescribeLinkEvent(e);
    }
    if (!text.empty())
        SetDlgItemText(kMsgLog, QString::fromStdString(text));
}

void CServoMainDlg::ShowLinkStatistics()
{
    // The port is named only while polling is on; otherwise the empty name selects the text for no
    // port.
    const std::string port = m_link.State().PollRun() == 1 ? m_link.PortInUse() : std::string();
    const std::string text =
        port.empty() ? std::string(kNoPortStatisticsText)
                     : "Since " + port + " was opened: " + LinkCountsText(m_link.Statistics().Counts()) + ".";
    ShowMessageBox(text, kLinkStatisticsCaption, MB_OK | MB_ICONINFORMATION);
}

void CServoMainDlg::BuildSystemMenu()
{
    // A second call must not add the items again or make a second report run.
    if (m_pSysMenu)
        return;
    m_pSysMenu = new QMenu(this);
    m_pSysMenu->setObjectName("systemMenu");
    m_pSysMenu->addAction(tr("Minimize"), this, [this] { showMinimized(); });
    m_pSysMenu->addAction(tr("Close"), this, [this] { close(); });
    m_pSysMenu->addAction(QString::fromUtf8(kLinkStatisticsItem), this, [this] { ShowLinkStatistics(); });
    // The report's reads outlive the menu's call: the run is the window's child.
    auto* report = new CReportDlgRun(m_link, m_dlgProgress, this);
    // The state is asked for at the click and handed over, because it may have changed since the
    // menu was opened and the item enabled.
    QAction* reportItem = m_pSysMenu->addAction(QString::fromUtf8(kReportItem), this, [this, report] {
        report->Offer(m_monitor.Monitoring(), m_upload.Running() || m_gainPanel.Writing());
    });
    // The item's state is worked out each time the menu opens, so nothing has to update it when
    // the link, the monitor or a transfer changes.
    connect(m_pSysMenu, &QMenu::aboutToShow, this, [this, report, reportItem] {
        reportItem->setEnabled(m_link.Screens().LinkUp() && !m_monitor.Monitoring() && !m_upload.Running() &&
                               !m_gainPanel.Writing() && !report->Running());
    });
    m_pFileActions = std::make_unique<CParameterFileActions>(*this, m_link.Screens(), m_dlgProgress, [this] {
        // The selected index may be negative or past the end of the list, in which case the file
        // gets an empty port name.
        const bool known =
            m_link.SelectedPort() >= 0 && m_link.SelectedPort() < static_cast<int>(m_link.Ports().size());
        return CParameterFileActions::LineInfo{known ? m_link.Ports()[static_cast<size_t>(m_link.SelectedPort())] : "",
                                               m_nBaudRate};
    });
    m_pSysMenu->addSeparator();
    QAction* fileItems[] = {m_pSysMenu->addAction(QString::fromUtf8(kSaveParametersItem), this,
                                                  [this] { m_pFileActions->SaveParameters(); }),
                            m_pSysMenu->addAction(QString::fromUtf8(kCompareWithFileItem), this,
                                                  [this] { m_pFileActions->CompareWithFile(); }),
                            m_pSysMenu->addAction(QString::fromUtf8(kLoadParametersItem), this,
                                                  [this] { m_pFileActions->LoadParameters(); })};
    // Like "Para UpLoad": only with the link up, not while monitoring or an upload runs.
    connect(m_pSysMenu, &QMenu::aboutToShow, this, [this, fileItems] {
        for (QAction* item : fileItems)
            item->setEnabled(m_pFileActions->Available() && !m_monitor.Monitoring() && !m_upload.Running() &&
                             !m_gainPanel.Writing());
    });
    const QString about = LoadResString(IDS_ABOUTBOX);
    if (!about.isEmpty()) {
        m_pSysMenu->addSeparator();
        QAction* item = m_pSysMenu->addAction(about);
        item->setData(kAboutCommand);
        connect(item, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    }
}

// The application's version of the title knows the slave address. When this window is not the
// application's main window, the title for the default address is used.
void CServoMainDlg::SetMainTitle()
{
    auto* app = dynamic_cast<CServoApp*>(AfxGetApp());
    if (app && app->m_pMainWnd == this)
        app->SetMainTitle();
    else
        SetWindowText(CServoApp::MainTitle());
}

void CServoMainDlg::OnSysCommand(int id)
{
    // Windows keeps the low four bits of a system command for itself, so they are masked off
    // before comparing. kAboutCommand must therefore have them zero.
    if ((id & 0xFFF0) == kAboutCommand) {
        CAboutDlg about(this);
        about.DoModal();
    }
}

void CServoMainDlg::contextMenuEvent(QContextMenuEvent* e)
{
    if (m_pSysMenu)
        m_pSysMenu->exec(e->globalPos());
}

// Switches all controls that need a link together, and tells the fault field of the same change.
void CServoMainDlg::EnableLinkControls(bool enable)
{
    for (int id : kLinkControls)
        EnableDlgItem(id, enable);
    if (m_pFaultField)
        m_pFaultField->LinkUp(enable);
}

// The receive handler is asked first, and a message it takes goes no further.
LRESULT CServoMainDlg::OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (m_link.Receive().OnMessage(message))
        return 0;
    if (message == WM_LINK_EVENT) {
        // Undoes the packing of the scheduler's hook. The value is not carried, so it keeps its
        // default here.
        LinkEvent e;
        e.kind = static_cast<LinkEventKind>(wParam);
        e.address = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFFu);
        e.count = static_cast<int>(static_cast<uint32_t>(lParam) >> 16);
        OnLinkEvent(e);
        return 0;
    }
    if (message == WM_REG_VALUE)
        return OnRegValue(wParam, lParam);
    return 0;
}

// Hands a register value to whatever waits for it. One value may serve several: the run status
// advances a running upload, updates the fault field and is passed to the gain panel. Only the
// link check's register goes on to the link handling, where the link flag decides and the value
// itself is not looked at.
LRESULT CServoMainDlg::OnRegValue(WPARAM address, LPARAM value)
{
    if (m_upload.Running())
        m_upload.Step(static_cast<int>(address));

    if (address == static_cast<WPARAM>(kRegRunStatus) && m_pFaultField)
        m_pFaultField->Show(static_cast<int32_t>(value));
    if (address != static_cast<WPARAM>(kRegLinkCheck)) {
        m_gainPanel.Display(static_cast<int>(address), static_cast<int32_t>(value));
        return 0;
    }

    if (m_link.State().LinkFlag() == 1) {
        ShowLinkFields();
        EnableLinkControls(true);
        RememberConnectedPort();
        return 0;
    }

    // The link is lost: close what depends on it and offer Port Config again.
    for (CDialog* dlg : ParameterDialogs()) {
        if (dlg && dlg->IsWindowCreated())
            dlg->EndDialog(1);
    }
    m_monitor.ToggleMonitor();  // the link is down: this stops it
    EnableLinkControls(false);
    SetDlgItemText(kLinkState, Text(kDisconnect));
    // A dialog closed above may still be the target; its own return to RunParameterDialog comes
    // only later.
    m_link.State().SetTargetWindow(GetSafeHwnd());
    m_upload.End();
    m_gainPanel.DropForgottenValues();
    if (m_link.PortHungUp()) {
        // The adapter was pulled out: its dead device is released, so that
        // Connect opens the same name anew once it is plugged back in.
        m_link.TakeDown();
        SetDlgItemText(kPortState, Text(kPortNotOpen));
    }
    // This runs a modal dialog and returns only when that closes, so everything that ends the old
    // link has to be done before it.
    OnPortControl();
    return 0;
}

// Blocks until the dialog closes, then takes the target window back, so that later values come to
// OnRegValue again.
void CServoMainDlg::RunParameterDialog(CDialog* dlg)
{
    if (!dlg)
        return;
    dlg->DoModal();
    m_link.State().SetTargetWindow(GetSafeHwnd());
}

// --- Drive parameters: dialogs, uploads, gain panel -------------------------

CRunStatusDlg& CServoMainDlg::RunStatus()
{
    if (!m_dlgRunStatus)
        m_dlgRunStatus = std::make_unique<CRunStatusDlg>(
            m_link.Screens(), [](bool green) { return LoadLampBitmap(green ? IDB_LAMP_ON : IDB_LAMP_OFF); }, this);
    return *m_dlgRunStatus;
}

// Made at first use and kept, so the same dialog is opened again and OnLinkEvent can pass written
// values to it even while it is closed.
CParamConfigDlg& CServoMainDlg::ParamConfig()
{
    if (!m_dlgParamConfig)
        m_dlgParamConfig = std::make_unique<CParamConfigDlg>(m_link.Screens(), this);
    return *m_dlgParamConfig;
}

CSystemConfigDlg& CServoMainDlg::SystemConfig()
{
    if (!m_dlgSystemConfig)
        m_dlgSystemConfig = std::make_unique<CSystemConfigDlg>(m_link.Screens(), this);
    return *m_dlgSystemConfig;
}

void CServoMainDlg::ConnectParameterButtons()
{
    // Each dialog is made at its button's first click.
    using Make = CDialog* (*)(CServoMainDlg&);
    const std::pair<int, Make> dialogs[] = {
        {kParaConfig, [](CServoMainDlg& w) -> CDialog* { return &w.ParamConfig(); }},
        {kSystemConfig, [](CServoMainDlg& w) -> CDialog* { return &w.SystemConfig(); }},
        {kRunStatus, [](CServoMainDlg& w) -> CDialog* { return &w.RunStatus(); }}};
    // The maker is copied into each connection, because the table is local and gone by the time a
    // button is clicked.
    for (const auto& [id, make] : dialogs) {
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(button, &QAbstractButton::clicked, this, [this, m = make] { RunParameterDialog(m(*this)); });
    }
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(kParaUpload)))
        connect(button, &QAbstractButton::clicked, this, [this] { OnParaUpload(); });
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(kGainUpload)))
        connect(button, &QAbstractButton::clicked, this, [this] { OnGainUpload(); });
    m_gainPanel.ConnectBoxes();
}

// The pointers are borrowed, and null for a dialog whose button was not clicked yet.
std::array<CDialog*, 3> CServoMainDlg::ParameterDialogs()
{
    return {m_dlgRunStatus.get(), m_dlgParamConfig.get(), m_dlgSystemConfig.get()};
}

// Uploads and the gains' write share one progress window, so neither starts while the other runs.
// The checks here and in OnGainUpload guard one direction, the check in WriteEditedGains the
// other.
void CServoMainDlg::OnParaUpload()
{
    if (!m_gainPanel.Writing())
        m_upload.StartFull();
}

void CServoMainDlg::OnGainUpload()
{
    if (!m_gainPanel.Writing())
        m_upload.StartGains(GetSafeHwnd());
}

void CServoMainDlg::WriteEditedGains()
{
    if (!m_upload.Running())
        m_gainPanel.WriteEditedGains();
}

// Opens the port dialog, from its button or after a lost link, and afterwards brings the fields
// and controls in line with the link's state. Monitoring is stopped first, because the dialog may
// change or close the port under it.
void CServoMainDlg::OnPortControl()
{
    m_monitor.StopMonitoring();

    CPortConfigDlg dlg(m_link, this);
    dlg.m_nBaudRate = m_nBaudRate;
    dlg.m_onLinkChanged = [this] {
        ShowLinkFields();
        m_gainPanel.DropForgottenValues();  // a Disconnect or another port forgot them
    };
    // Nothing here can be used while it is open, and all of it looks so; a
    // window of its own, the dialog itself stays usable.
    const bool wasEnabled = isEnabled();
    // Disabling the window takes the focus from its widget. The guarded pointer turns null should
    // that widget be deleted while the dialog runs.
    const QPointer<QWidget> focus = focusWidget();
    setEnabled(false);
    dlg.setEnabled(true);
    dlg.DoModal();
    // The state found before is put back rather than a plain true, so a window that was already
    // disabled stays so.
    setEnabled(wasEnabled);
    if (focus && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);

    m_link.State().SetTargetWindow(GetSafeHwnd());
    m_gainPanel.DropForgottenValues();  // a Disconnect or another port forgot them
    // Port and link are judged separately: a port can be open while no drive is connected, and
    // then the controls stay off.
    SetDlgItemText(kPortState, Text(m_link.State().PollRun() == 1 ? kPortOpenDialog : kPortNotOpen));
    if (m_link.State().LinkFlag() == 1) {
        SetDlgItemText(kLinkState, Text(kConnected));
        EnableLinkControls(true);
    } else {
        SetDlgItemText(kLinkState, Text(kDisconnect));
        EnableLinkControls(false);
    }
}

// The port field's own text serves as memory here: while it says the port was opened at start,
// that wording is kept, and any other text gives way to the dialog's.
void CServoMainDlg::ShowLinkFields()
{
    if (m_link.State().PollRun() != 1)
        SetDlgItemText(kPortState, Text(kPortNotOpen));
    else if (GetDlgItemText(kPortState) != Text(kPortOpenStartup))
        SetDlgItemText(kPortState, Text(kPortOpenDialog));
    SetDlgItemText(kLinkState, Text(m_link.State().LinkFlag() == 1 ? kConnected : kDisconnect));
}

bool CServoMainDlg::PreTranslateKey(int key)
{
    // Neither closes the window, and Enter presses no button.
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// True when Enter in this widget should write the gains: it is a gain box, this window is active,
// and neither a menu nor another modal window is open.
bool CServoMainDlg::GainEnter(const QWidget* receiver) const
{
    if (!m_gainPanel.IsGainBox(receiver) || !isActiveWindow() || QApplication::activePopupWidget())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == this;  // the main window itself runs modally
}

bool CServoMainDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter in a gain box is swallowed even with the link down or an upload running, when
        // nothing is written, so it never goes on to the dialog's own key handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && GainEnter(static_cast<QWidget*>(watched))) {
            if (m_link.State().LinkFlag() == 1)
                WriteEditedGains();
            return true;
        }
    }
    return CDialog::eventFilter(watched, e);
}

// Closing is refused while monitoring. Otherwise DoModal returns to CServoApp::InitInstance, and
// ExitInstance then releases the link.
void CServoMainDlg::OnClose()
{
    if (m_monitor.Monitoring()) {
        ShowMessageBox(kMonitoringCloseText);
        return;
    }
    EndDialog(IDCANCEL);
}

void CServoMainDlg::OnTimer(int id)
{
    m_monitor.OnTimer(id);
}

// The settings are saved first, before the timer, the link's flags and the progress window are
// taken down. Clearing the flags leaves the link, which outlives this window, marked as neither
// connected nor polling.
void CServoMainDlg::OnDestroy()
{
    SaveSettings();
    KillTimer(kMonitorTimer);
    m_link.State().SetLinkFlag(0);
    m_link.State().SetPollRun(0);
    m_dlgProgress.DestroyWindow();
}
