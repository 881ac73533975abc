/*
 * Reads the report's registers from the drive without blocking, then builds the report and saves
 * it as JSON or PDF. Offer checks that a run is possible and shows the dialog; Start makes this
 * window the link's target and queues the reads. From there the event loop drives it: OnMessage
 * strikes each answered address off m_waiting, while the Check timer looks for a lost link, a
 * time-out or a refused register. An empty m_waiting leads to Finish. Finish, Fail, Cancel and the
 * destructor share End, which gives the target window back and closes the progress window.
 */
#include "app/ReportDlgRun.h"

#include "app/AppTexts.h"
#include "app/ParameterFileTexts.h"
#include "app/ServoMainDlg.h"
#include "link/DriveLink.h"
#include "link/DriveRegisters.h"
#include "link/RS485ProtocolOne.h"
#include "link/SerialAdapters.h"
#include "monitor/AnalysisWindow.h"
#include "monitor/RecordFile.h"
#include "params/ProgressDlg.h"
#include "params/RegisterMap.h"
#include "params/WholeFileSave.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/QtMessageSink.h"
#include "report/CursorRangeRun.h"
#include "report/ReportJson.h"
#include "report/ReportPdf.h"
#include "report/ReportReference.h"
#include "report/ReportRegisters.h"

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#ifndef ARDEL_VERSION
// Used when the build defines no version; the header's program text then ends in 0.
#define ARDEL_VERSION "0"
#endif

namespace {

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

void ShowFailure(const QString& text)
{
    ShowMessageBox(text.toStdString(), {}, MB_OK);
}

// The steps between the cursors of the window's analysis view, when it is
// open: the responses of the signals it shows, as it measures them.
std::optional<ReportSteps> AnalysisViewSteps(const QWidget* window)
{
    // The cast gives null for a null parent or another kind of window, and the report then has no
    // steps.
    const auto* main = qobject_cast<const CServoMainDlg*>(window);
    const CAnalysisWindow* view = main ? main->Monitor().Analysis() : nullptr;
    if (!view || !view->isVisible())
        return std::nullopt;
    const CAnalysisPlot& plot = *view->Plot();
    std::array<ShownSeries, CAnalysisPlot::kChannels> shown{};
    for (size_t c = 0; c < shown.size(); ++c)
        shown[c] = {plot.Channels()[c].signal, plot.Channels()[c].series};
    return StepsBetweenCursors(shown, plot.CursorMs(0), plot.CursorMs(1));
}

}  // namespace

// Describes the link as it is at the moment of the call. The baud rate is filled in when the
// registry has the port in use; otherwise the field keeps its initial value.
ReportHeader WindowReportHeader(const CDriveLink& link)
{
    ReportHeader h;
    h.date = IsoLocalTime(std::chrono::system_clock::now());
    h.program = std::string("ardel-servo ") + ARDEL_VERSION;
    h.port = link.PortInUse();
    const SerialAdapter adapter = DescribeSerialDevice(h.port);
    h.adapter = AdapterSummary(adapter);
    h.adapterStableName = AdapterStableName(adapter, h.port);
    if (const RS485ProtocolOne* port = link.Registry().Find(h.port))
        h.baud = port->Baud();
    h.format = link.Format();
    h.slave = kSlaveAddress;
    h.link = link.Statistics().Counts();
    return h;
}

CReportDlgRun::CReportDlgRun(CDriveLink& link, CProgressDlg& progress, QWidget* parent)
    : CDialog(parent), m_link(link), m_progress(&progress)
{
    m_check.setInterval(kCheckMs);
    connect(&m_check, &QTimer::timeout, this, [this] { Check(); });
}

// Destroyed in the middle of a run, it withdraws the reads still queued and hands the target
// window back, so that the link does not go on pointing at a window that is gone.
CReportDlgRun::~CReportDlgRun()
{
    if (m_bRunning) {
        m_link.Scheduler().DropQueuedReads(std::vector<int>(m_waiting.begin(), m_waiting.end()));
        End();
    }
}

void CReportDlgRun::Offer(bool monitoring, bool busy)
{
    if (!m_link.Screens().LinkUp()) {
        ShowMessageBox(kNoLinkText);
        return;
    }
    if (monitoring) {
        ShowMessageBox(kReportMonitoringText);
        return;
    }
    // A progress window that is already open belongs to another operation, so it counts as busy
    // too.
    if (busy || m_bRunning || !m_progress || m_progress->IsWindowCreated()) {
        ShowMessageBox(kBusyText);
        return;
    }
    CReportDlg dlg(parentWidget());
    if (dlg.DoModal() == IDOK)
        Start(dlg.Request());
}

// True means that the reads are under way, not that a report exists: success or failure is shown
// in a box later. The link and busy checks of Offer are repeated because either may have changed
// while the modal dialog was open.
bool CReportDlgRun::Start(ReportRequest request)
{
    IScreenLink& screens = m_link.Screens();
    if (!screens.LinkUp()) {
        ShowFailure(Text(kReportNotSavedText).arg(Text(kReportLinkLostText)));
        return false;
    }
    if (m_bRunning || !m_progress || m_progress->IsWindowCreated()) {
        ShowMessageBox(kBusyText);
        return false;
    }
    m_request = std::move(request);
    if (!IsWindowCreated())
        Create();
    m_previousTarget = screens.TargetWindow();
    screens.SetTargetWindow(GetSafeHwnd());
    m_waiting.clear();
    // The link check register is left out here and skipped again in Finish; the two loops have to
    // agree, as Finish fails on a register whose value is not known.
    for (int a : ReportAddresses())
        if (IsRegisterAddress(a) && a != kRegLinkCheck)
            m_waiting.insert(a);
    m_nExpected = m_waiting.size();
    m_bRunning = true;

    m_progress->SetCancelAction([this] { Cancel(); });
    m_progress->Open();
    m_progress->SetCaptionLine(Text(kReportReadingCaption));
    ShowProgress(-1);

    const std::vector<int> reads(m_waiting.begin(), m_waiting.end());
    // Queued before the watch starts, so that the table cannot be seen empty in between.
    screens.QueueReads(reads);
    screens.BeginWatch();
    // Started once for the whole run, so kLimitMs bounds all the reads together and not each
    // answer.
    m_clock.start();
    m_check.start();
    return true;
}

LRESULT CReportDlgRun::OnMessage(uint32_t message, WPARAM wParam, LPARAM)
{
    if (message != WM_REG_VALUE || !m_bRunning)
        return 0;
    const int address = static_cast<int>(wParam);
    // An address counts once: a repeated answer, or one this run did not ask for, erases nothing
    // and leaves the progress alone.
    if (!m_waiting.erase(address))
        return 0;
    ShowProgress(address);
    if (m_waiting.empty()) {
        m_check.stop();
        // Out of the delivery of the notice: the save may show a box.
        QTimer::singleShot(0, this, [this] { Finish(); });
    }
    return 0;
}

void CReportDlgRun::ShowProgress(int address)
{
    if (!m_progress || !m_progress->IsWindowCreated() || m_nExpected == 0)
        return;
    // With 120 registers expected and 30 still waiting, 90 are done and the bar stands at 100 * 90
    // / 120 = 75. The check for zero above keeps the division valid.
    const size_t done = m_nExpected - m_waiting.size();
    m_progress->m_progress.SetPos(static_cast<int>(100 * done / m_nExpected));
    if (address >= 0)
        m_progress->m_stStatus.SetWindowText(QString("Addr. 0x%1").arg(address, 2, 16, QLatin1Char('0')));
}

// Runs on each timer tick and ends a run that cannot complete. A lost link is tested before the
// time limit, so it is the reason given when both apply.
void CReportDlgRun::Check()
{
    if (!m_bRunning || m_waiting.empty() || m_bDraining)
        return;
    IScreenLink& screens = m_link.Screens();
    const std::vector<int> left(m_waiting.begin(), m_waiting.end());
    if (!screens.LinkUp()) {
        m_link.Scheduler().DropQueuedReads(left);
        Fail(Text(kReportLinkLostText));
        return;
    }
    if (m_clock.elapsed() > kLimitMs) {
        m_link.Scheduler().DropQueuedReads(left);
        Fail(Text(kReportNoAnswerText));
        return;
    }
    if (!screens.AllDone())
        return;
    // The table ran empty: the values still posted are counted first; a
    // register still missing then was refused by the drive.
    m_bDraining = true;
    QCoreApplication::sendPostedEvents(&QtMessageSink::Instance(), 0);
    m_bDraining = false;
    // All three are tested again because the delivery may have brought the last answer, ended the
    // run or seen new reads queued.
    if (m_bRunning && !m_waiting.empty() && screens.AllDone()) {
        const int address = *m_waiting.begin();
        const char* name = RegisterNameOf(address);
        Fail(Text(kReportNoValueText).arg(address).arg(Text(name ? name : "")));
    }
}

// Leaves m_waiting as it is. Callers that withdraw queued reads do so from that list before they
// clear it.
void CReportDlgRun::End()
{
    m_check.stop();
    m_bRunning = false;
    IScreenLink& screens = m_link.Screens();
    screens.EndWatch();
    // A lost link gave the target back to the main window already.
    if (screens.TargetWindow() == GetSafeHwnd())
        screens.SetTargetWindow(m_previousTarget);
    if (m_progress)
        m_progress->DestroyWindow();
}

void CReportDlgRun::Cancel()
{
    if (!m_bRunning)
        return;
    // The request on the line finishes; the link stays up.
    m_link.Scheduler().DropQueuedReads(std::vector<int>(m_waiting.begin(), m_waiting.end()));
    m_waiting.clear();
    End();
}

// Ends the run before showing the box, so the progress window is closed and late answers are
// ignored while the box waits.
void CReportDlgRun::Fail(const QString& why)
{
    m_waiting.clear();
    End();
    ShowFailure(Text(kReportNotSavedText).arg(why));
}

void CReportDlgRun::Finish()
{
    if (!m_bRunning)
        return;  // cancelled or failed meanwhile
    IScreenLink& screens = m_link.Screens();
    DriveValues values{};
    for (int a : ReportAddresses()) {
        if (a == kRegLinkCheck)
            continue;
        // A value forgotten since it came means the link was lost meanwhile.
        if (!screens.RegisterKnown(a)) {
            Fail(Text(kReportLinkLostText));
            return;
        }
        // Register values are taken as signed 16-bit numbers: 0xFFFF becomes -1.
        values[static_cast<size_t>(a)] = static_cast<int16_t>(screens.RegisterImage(a));
    }
    const ReportHeader header = WindowReportHeader(m_link);
    // All values are copied by now, so the link and the progress window are released before the
    // rendering and saving.
    End();

    CommissioningReport report;
    report.header = header;
    FillDriveSections(values, report);
    if (m_request.reference)
        report.reference = CompareWithReference(m_request.referencePath, *m_request.reference, values);
    // Measured now, after the reads: the cursors and the view's visibility at this moment count,
    // not those when the dialog was confirmed.
    report.steps = AnalysisViewSteps(parentWidget());
    report.note = m_request.note;
    report.engineer = m_request.engineer;

    std::string bytes, why;
    if (m_request.json)
        bytes = FormatReportJson(report);
    else if (!RenderReportPdf(report, bytes, why)) {
        ShowFailure(Text(kReportNotSavedText).arg(QString::fromStdString(why)));
        return;
    }
    // Can still fail although the dialog tested the path, since the folder may have changed during
    // the read.
    if (!SaveFileWhole(m_request.path, bytes, true, why)) {
        ShowFailure(Text(kReportNotSavedText).arg(QString::fromStdString(why)));
        return;
    }
    ShowMessageBox(Text(kReportSavedText).arg(QString::fromStdString(m_request.path)).toStdString(), {},
                   MB_OK | MB_ICONINFORMATION);
}
