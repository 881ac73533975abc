/*
 * Polls the drive's run status word and paints it as lamps and as text. OnInitDialog loads the
 * images, starts the timer and makes this window the link's target; each tick queues a read, and
 * the answer comes back as WM_REG_VALUE through OnMessage to OnRegValue. Asking and painting are
 * separate steps, so once the dialog is open the lamps change only when an answer arrives.
 */
#include "params/RunStatusDlg.h"

#include "link/DriveRegisters.h"
#include "params/ParamsTexts.h"
#include "params/RunStatusDlgIds.h"
#include "ui_RunStatusDlg.h"

#include <QPushButton>
#include <QLabel>

#include <utility>

using namespace RunStatusIds;

namespace {

// The fault lamps in the order of the fault bits they show (kRunStatusFaultBits).
constexpr std::array<int, kRunStatusFaultBits.size()> kFaultLamps = {
    kOverCurrentLamp, kOverVoltageLamp, kUnderVoltageLamp, kOverLoadLamp,
    kOverTempLamp,    kPosErrorLamp,    kEncoderErrorLamp};

}  // namespace

CRunStatusDlg::CRunStatusDlg(IScreenLink& link, LampLoader loadLamp, QWidget* parent)
    : CDialog(parent), m_link(link), m_loadLamp(std::move(loadLamp)), m_ui(std::make_unique<Ui::RunStatusDlg>())
{
    m_ui->setupUi(this);
    if (auto* b = qobject_cast<QPushButton*>(GetDlgItem(kExit))) {
        connect(b, &QAbstractButton::clicked, this, [this] { OnOK(); });
        // Its only button is the default one: Enter closes the dialog as Exit does.
        b->setDefault(true);
    }
}

CRunStatusDlg::~CRunStatusDlg()
{
    // Runs while this class's part still exists, so a virtual call made during the teardown
    // reaches this OnDestroy.
    DestroyWindow();
}

bool CRunStatusDlg::OnInitDialog()
{
    if (m_loadLamp) {
        m_bmpRed = m_loadLamp(false);
        m_bmpGreen = m_loadLamp(true);
    }
    SetLamp(kRunLamp, true);
    for (int id : kFaultLamps)
        SetLamp(id, true);
    m_ui->statusWordText->clear();
    SetTimer(kReadTimer, kReadPeriodMs);
    m_link.SetTargetWindow(GetSafeHwnd());
    return true;
}

void CRunStatusDlg::OnDestroy()
{
    KillTimer(kReadTimer);
}

void CRunStatusDlg::OnTimer(int id)
{
    if (id != kReadTimer)
        return;
    // The first tick that finds the link down ends the polling; within this class only
    // OnInitDialog starts the timer again.
    if (m_link.LinkUp())
        m_link.QueueRead(kRegRunStatus);
    else
        KillTimer(kReadTimer);
}

LRESULT CRunStatusDlg::OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_REG_VALUE)
        return OnRegValue(static_cast<int>(wParam), static_cast<int32_t>(lParam));
    return 0;
}

LRESULT CRunStatusDlg::OnRegValue(int address, int32_t value)
{
    if (address != kRegRunStatus)
        return 0;
    SetLamp(kRunLamp, (value & kRunStatusRunning) != 0);
    for (size_t i = 0; i < kFaultLamps.size(); ++i)
        SetLamp(kFaultLamps[i], (value & kRunStatusFaultBits[i]) == 0);
    // The mask drops the sign-extended upper bits: -1 is formatted from 0xFFFF, not from a 32-bit
    // value.
    m_ui->statusWordText->setText(QString::asprintf(kRunStatusWordFormat, static_cast<unsigned>(value) & 0xFFFFu));
    return 0;
}

void CRunStatusDlg::SetLamp(int id, bool green)
{
    if (auto* lamp = qobject_cast<QLabel*>(GetDlgItem(id)))
        lamp->setPixmap(green ? m_bmpGreen : m_bmpRed);
}
