#pragma once
// The monitor of the main window: the curve plot with its right-click menu,
// the channel, time, colour and width controls, "Monitor", timer 1 with its
// sample reads, the sample hook, the statistics rows, the recording and the
// analysis view. The window builds it over its own controls and forwards its
// timer, the receive handler's sample hook, the link's loss and the settings.
#include "app/AppSettings.h"
#include "app/StatisticsBoxes.h"
#include "link/ScreenLink.h"
#include "monitor/CurveData.h"
#include "monitor/MonitorRecorder.h"
#include "monitor/MonitorTick.h"
#include "monitor/SampleBuffers.h"
#include "monitor/SampleHistory.h"
#include "monitor/SignalCatalog.h"
#include "platform/qt/Dialog.h"

#include <QString>

#include <cstdint>

class CAnalysisWindow;
class CColorSwatch;
class CCurveCtrl;
class CReceiveHandler;
class QMenu;
class QPoint;

class CMonitorPanel {
public:
    static constexpr int kTimer = 1;

    CMonitorPanel(CDialog& window, IScreenLink& link, const CReceiveHandler& receive);

    // Binds the controls (once the window's template is set up).
    void SetUp();
    // The controls as on a first start, before the window takes its size.
    void ResetControls();
    // The plot's time settings, colours and widths as on a first start, once
    // the window has its size.
    void Init();
    // The window's own menu, which the plot's menu shows after its items.
    void SetWindowMenu(QMenu* menu) { m_pWindowMenu = menu; }

    // Starts monitoring when it is off and the link is up; stops it otherwise.
    void ToggleMonitor();
    // Stops monitoring (and recording); the locked controls stay as they are.
    void StopMonitoring();
    void OnTimer(int id);
    // Run at each tick, after its reads are queued: other reads wanted
    // while monitoring join the tick's burst.
    void SetAlsoRead(std::function<void()> alsoRead) { m_alsoRead = std::move(alsoRead); }

    // The receive handler's sample hook for every read answer. A tick's rows
    // and plot are shown once, when its last answer is in (ShowTick).
    void OnMonitorSample(int address);
    void OnMonitorTick();
    void OnSignalSelected(int channel);
    void OnMonitorTimeSelected();
    void OnSampleTimeSelected();
    void OnPickColor(int channel);
    void OnWidthChanged(int channel);

    // The plot's menu (a right click on it): its samples as CSV, its picture
    // as PNG, then the window's own items. False when nothing was saved.
    bool SaveCurvesCsv();
    bool SavePlotPng();
    // "Record to CSV..." (MonitorPanelRecord.cpp): every tick of the running
    // monitor to a file, until monitoring stops; the end is reported in "Msg Log:".
    bool StartRecording();
    void StopRecording();
    // "Analyze...": the analysis view of the history, opened once and shown again.
    void OpenAnalysis();

    // Remembered settings: the channels and the time, shown through the
    // controls' own handlers, and taken from them.
    void ApplySettings(const AppSettings& settings);
    void StoreSettings(AppSettings& settings) const;

    bool Monitoring() const { return m_bMonitoring; }
    int WindowMs() const { return m_nWindowMs; }
    int SamplePeriodMs() const { return m_nSamplePeriodMs; }
    int Points() const { return m_nPoints; }
    const CSampleBuffers& SignalBuffers() const { return m_signalBuffers; }
    const CSampleHistory& History() const { return m_history; }
    long long TornPairs() const { return m_nTornPairs; }
    COLORREF ChannelColor(int channel) const { return m_crChannel[channel]; }
    CCurveCtrl* Curve() const { return m_pCurve; }
    CColorSwatch* Swatch(int channel) const { return m_pSwatch[channel]; }
    // The plot's menu while it is shown (tests look at it), else null.
    QMenu* CurveMenu() const { return m_pCurveMenu; }
    // Null until "Analyze..." first opened it.
    CAnalysisWindow* Analysis() const { return m_pAnalysis; }

private:
    std::function<void()> m_alsoRead;
    void ShowTick();
    void ShowStatistics(const CMonitorTick::Rows& rows);
    void ShowCurveMenu(const QPoint& globalPos);
    void ShowColor(int channel, COLORREF color);
    void StartHistory();                      // at each start of monitoring
    void RecordTick();                        // a tick that queues its reads
    void RecordSample(MonitorSignal signal);  // its sample is in the register image

    CDialog& m_window;
    IScreenLink& m_link;
    const CReceiveHandler& m_receive;
    QMenu* m_pWindowMenu = nullptr;

    bool m_bMonitoring = false;
    int m_nWindowMs = 1000;
    int m_nSamplePeriodMs = 100;
    int m_nPoints = 11;
    QString m_strSignalName[kSignalCount];
    // The sample buffers, one per signal, and the channel colours CN1 to CN4.
    CSampleBuffers m_signalBuffers;
    COLORREF m_crChannel[curve::kChannels] = {curve::kDefaultColors[0], curve::kDefaultColors[1],
                                              curve::kDefaultColors[2], curve::kDefaultColors[3]};
    // Every sample the channels show while monitoring runs, for the analysis
    // view; cleared at each start, its times counted from that start.
    CSampleHistory m_history;
    int64_t m_nMonitorStartNs = 0;
    // Samples of a two-word signal not taken: a repeat (or another request)
    // fell between the reads of its words, which may then be of two moments.
    long long m_nTornPairs = 0;
    CMonitorTick m_tick;
    // Timer ticks in a row that found the tick awaiting, the link free and no
    // answer since the last; at kStalledTicksToGiveUp the tick is given up.
    static constexpr int kStalledTicksToGiveUp = 5;
    int m_nStalledTicks = 0;
    bool m_bAnsweredSinceTick = false;
    CStatisticsBoxes m_statisticsBoxes;
    CMonitorRecorder m_recorder;

    CCurveCtrl* m_pCurve = nullptr;
    CColorSwatch* m_pSwatch[curve::kChannels] = {};
    QMenu* m_pCurveMenu = nullptr;
    CAnalysisWindow* m_pAnalysis = nullptr;  // a child window of the window: Qt deletes it
};
