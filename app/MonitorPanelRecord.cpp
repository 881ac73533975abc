// "Record to CSV..." of the plot's menu: the running monitor's every tick to a
// file chosen through the file dialog, until monitoring stops (Stop Monitor,
// a lost link, Port Control). The rows themselves are monitor/MonitorRecorder's.
#include "app/MonitorPanel.h"

#include "app/CurveFileTexts.h"
#include "app/ServoMainDlgIds.h"
#include "link/ReceiveHandler.h"
#include "monitor/CurveCtrl.h"
#include "platform/core/Clock.h"
#include "platform/core/FileDialog.h"
#include "platform/core/MessageBox.h"

#include <array>
#include <string>

using namespace MainIds;

namespace {

int64_t NowMs()
{
    return SteadyClock::Instance().Now() / 1'000'000;
}

std::array<int, 4> ChannelSignals(const CCurveCtrl& curve)
{
    const CCurveData& data = curve.Data();
    return {data.m_nSignal[0], data.m_nSignal[1], data.m_nSignal[2], data.m_nSignal[3]};
}

}  // namespace

bool CMonitorPanel::StartRecording()
{
    if (!m_bMonitoring || !m_pCurve || m_recorder.Recording())
        return false;
    const std::string path =
        ShowFileDialog(FileDialogMode::Save, kRecordCsvCaption, kCurvesFilter, kSuggestedRecordName);
    // The dialog ran a loop of its own: monitoring may have stopped meanwhile.
    if (path.empty() || !m_bMonitoring)
        return false;
    std::array<std::string, 4> labels;
    for (size_t c = 0; c < labels.size(); ++c)
        labels[c] = m_pCurve->m_strLabel[c].toStdString();
    std::string error;
    if (!m_recorder.Start(path, ChannelSignals(*m_pCurve), labels, m_nSamplePeriodMs, NowMs(), error)) {
        ShowMessageBox(QString::fromUtf8(kCannotWriteText).arg(QString::fromStdString(path)).toStdString() + "\n" +
                       error);
        return false;
    }
    m_window.SetDlgItemText(kMsgLog, QString::fromUtf8(kRecordingToText).arg(QString::fromStdString(path)));
    return true;
}

void CMonitorPanel::StopRecording()
{
    if (!m_recorder.Recording() && !m_recorder.Failed())
        return;
    const CMonitorRecorder::Summary summary = m_recorder.Stop(NowMs());
    const std::string report = RecordingReport(summary);
    m_window.SetDlgItemText(kMsgLog, QString::fromStdString(report));
    if (!summary.error.empty())
        ShowMessageBox(report);  // the rows from here on are not kept: say so
}

void CMonitorPanel::RecordTick()
{
    if (!m_pCurve || !m_recorder.Recording())
        return;
    m_recorder.Tick(ChannelSignals(*m_pCurve), NowMs(), CMonitorRecorder::WallClock::now());
    if (m_recorder.Failed())
        StopRecording();
}

void CMonitorPanel::RecordSample(MonitorSignal signal)
{
    if (signal == MonitorSignal::None || !m_recorder.Recording())
        return;
    m_recorder.Sample(static_cast<int>(signal), SampleOf(signal, m_receive.RegisterImageData()));
    if (m_recorder.Failed())
        StopRecording();
}
