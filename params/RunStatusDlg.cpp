#include "params/RunStatusDlg.h"

#include "link/DriveRegisters.h"
#include "params/RunStatusDlgIds.h"
#include "ui_RunStatusDlg.h"

#include <QAbstractButton>
#include <QLabel>

#include <utility>

using namespace RunStatusIds;

namespace {

constexpr std::array<int, 8> kLamps = {kRunLamp,      kOverCurrentLamp, kOverVoltageLamp, kUnderVoltageLamp,
                                       kOverLoadLamp, kOverTempLamp,    kPosErrorLamp,    kEncoderErrorLamp};

}  // namespace

CRunStatusDlg::CRunStatusDlg(IScreenLink& link, LampLoader loadLamp, QWidget* parent)
    : CDialog(parent), m_link(link), m_loadLamp(std::move(loadLamp)), m_ui(std::make_unique<Ui::RunStatusDlg>())
{
    m_ui->setupUi(this);
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(kExit)))
        connect(b, &QAbstractButton::clicked, this, [this] { OnOK(); });
}

CRunStatusDlg::~CRunStatusDlg()
{
    DestroyWindow();
}

bool CRunStatusDlg::OnInitDialog()
{
    if (m_loadLamp) {
        m_bmpRed = m_loadLamp(false);
        m_bmpGreen = m_loadLamp(true);
    }
    for (int id : kLamps)
        SetLamp(id, true);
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
    // No bit of the word names a fault: every fault lamp shows the colour
    // opposite to the "Run:" lamp.
    const bool running = (value & kRunStatusRunning) != 0;
    SetLamp(kRunLamp, running);
    for (int id : kLamps)
        if (id != kRunLamp)
            SetLamp(id, !running);
    return 0;
}

void CRunStatusDlg::SetLamp(int id, bool green)
{
    if (auto* lamp = qobject_cast<QLabel*>(GetDlgItem(id)))
        lamp->setPixmap(green ? m_bmpGreen : m_bmpRed);
}
