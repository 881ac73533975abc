#pragma once
// The main window (template 102): lives for the whole run, shows the curves,
// statistics, gain panel and link state, opens every other dialog, and is the
// user-interface end of the drive link: it owns the receive handling, is the
// default target window and alone receives the link notices (address 128).
#include "app/AppSettings.h"
#include "link/DriveLink.h"
#include "app/GainPanel.h"
#include "app/ServoMainDlgIds.h"
#include "app/StatisticsBoxes.h"
#include "link/DriveRegisters.h"
#include "link/ReceiveHandler.h"
#include "link/ScreenLink.h"
#include "monitor/CurveData.h"
#include "monitor/MonitorRecorder.h"
#include "monitor/MonitorTick.h"
#include "monitor/SampleBuffers.h"
#include "monitor/SampleHistory.h"
#include "monitor/SignalCatalog.h"
#include "params/ParamConfigDlg.h"
#include "params/ParamUpload.h"
#include "params/ProgressDlg.h"
#include "params/RunStatusDlg.h"
#include "params/SystemConfigDlg.h"
#include "platform/qt/Dialog.h"

#include <QIcon>
#include <QString>

#include <array>
#include <memory>

class CAnalysisWindow;
class CColorSwatch;
class CCurveCtrl;
class CParameterFileActions;
class QContextMenuEvent;
class QMenu;
class QPoint;

namespace Ui {
class ServoMainDlg;
}

class CServoMainDlg : public CDialog {
    Q_OBJECT
    // First: the screens below are built over it.
    CDriveLink& m_link;

public:
    explicit CServoMainDlg(CDriveLink& link, QWidget* parent = nullptr);
    ~CServoMainDlg() override;

    static constexpr int kAboutCommand = 16;
    static constexpr int kMonitorTimer = 1;

    void EnableLinkControls(bool enable);
    LRESULT OnRegValue(WPARAM address, LPARAM value);
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    // "Port Control", and the offer after a lost link: the Port Config dialog, modal.
    void OnPortControl();
    // The port and link fields (1001, 1012) as the link stands now; the port
    // field keeps the start-up form "Port open" while the port stays open.
    void ShowLinkFields();
    // Starts monitoring when it is off and the link is up; stops it otherwise.
    void ToggleMonitor();
    // Enter with the link up: write the gains the user edited.
    void WriteEditedGains();
    // "Para UpLoad" and the gain panel's "UpLoad"; a second one while an
    // upload or a gain write runs starts nothing.
    void OnParaUpload();
    void OnGainUpload();
    // "Para Config", "System Config", "Run Status": runs the dialog modally (it
    // makes itself the target while open), then takes the target back.
    void RunParameterDialog(CDialog* dlg);
    // The system menu's commands (the About item is kAboutCommand).
    void OnSysCommand(int id);
    // The "Msg Log:" line: the last link event the user should know of, and
    // with "View Recv Msg" checked each frame received.
    void OnLinkEvent(const LinkEvent& e);

    // Monitoring (ServoMainDlgMonitor.cpp): the receive handler's sample hook
    // for every read answer, the statistics rows, and the handlers of the
    // channel, time, colour and width controls. A tick's rows and plot are
    // shown once, when its last answer is in (ShowTick).
    void OnMonitorSample(int address);
    void ShowTick();
    void ShowStatistics(const CMonitorTick::Rows& rows);
    void OnSignalSelected(int channel);
    void OnMonitorTimeSelected();
    void OnSampleTimeSelected();
    void OnMonitorTick();
    void OnPickColor(int channel);
    void OnWidthChanged(int channel);
    CCurveCtrl* Curve() const { return m_pCurve; }
    // The plot's menu (a right click on it): its samples as CSV, its picture
    // as PNG, then the window's own items. False when nothing was saved.
    bool SaveCurvesCsv();
    bool SavePlotPng();
    // The plot's menu while it is shown (tests look at it), else null.
    QMenu* CurveMenu() const { return m_pCurveMenu; }
    // "Record to CSV..." of the plot's menu (ServoMainDlgRecord.cpp): every
    // tick of the running monitor to a file, until monitoring stops; the end
    // is reported in "Msg Log:".
    bool StartRecording();
    void StopRecording();
    void RecordTick();                       // a tick that queues its reads
    void RecordSample(MonitorSignal signal);  // its sample is in the register image
    CMonitorRecorder m_recorder;
    // "Analyze..." of the plot's menu: the analysis view of the history,
    // opened once and shown again; null until then.
    void OpenAnalysis();
    CAnalysisWindow* Analysis() const { return m_pAnalysis; }
    CColorSwatch* Swatch(int channel) const { return m_pSwatch[channel]; }

    // The window's system menu: shown on a right click on its background.
    QMenu* SystemMenu() const { return m_pSysMenu; }
    // The rate the link opens with and Port Config offers first.
    int BaudRate() const { return m_nBaudRate; }
    void SetBaudRate(int baud) { m_nBaudRate = baud; }
    // "View Send Msg" and "View Recv Msg" are checked.
    bool ViewSent() const { return m_bViewSent; }
    bool ViewReceived() const { return m_bViewReceived; }
    // The progress window, the parameter dialogs, the uploads, the gain panel.
    CProgressDlg& Progress() { return m_dlgProgress; }
    CRunStatusDlg& RunStatus() { return m_dlgRunStatus; }
    CParamConfigDlg& ParamConfig() { return m_dlgParamConfig; }
    CSystemConfigDlg& SystemConfig() { return m_dlgSystemConfig; }
    CParamUpload& Upload() { return m_upload; }
    CGainPanel& Gains() { return m_gainPanel; }
    CReceiveHandler& ReceiveHandler() { return m_link.Receive(); }
    // What the screens this window opens use of the link.
    IScreenLink& ScreenLink() { return m_link.Screens(); }

    // Remembered settings (ServoMainDlgSettings.cpp): read at the start when
    // set, written when the link comes up and when the window closes. Null:
    // the window starts as on a first start and remembers nothing.
    void SetSettingsStore(CSettingsStore* store) { m_pSettings = store; }
    void ApplySettings(const AppSettings& settings);
    AppSettings CurrentSettings() const;
    void RememberConnectedPort();  // the link came up
    void SaveSettings();

    bool m_bMonitoring = false;
    int m_nWindowMs = 1000;
    int m_nSamplePeriodMs = 100;
    int m_nPoints = 11;
    QString m_strSignalName[kSignalCount];
    // The sample buffers, one per signal, and the channel colours CN1 to CN4.
    CSampleBuffers m_signalBuffers;
    // Every sample the channels show while monitoring runs, for the analysis
    // view; cleared at each start, its times counted from that start.
    CSampleHistory m_history;
    int64_t m_nMonitorStartNs = 0;
    // Samples of a two-word signal not taken: a repeat (or another request)
    // fell between the reads of its words, which may then be of two moments.
    long long m_nTornPairs = 0;
    CMonitorTick m_tick;
    CStatisticsBoxes m_statisticsBoxes;
    COLORREF m_crChannel[curve::kChannels] = {curve::kDefaultColors[0], curve::kDefaultColors[1],
                                              curve::kDefaultColors[2], curve::kDefaultColors[3]};

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnClose() override;
    bool PreTranslateKey(int key) override;
    // Return and Enter: see GainEnter.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void OnTimer(int id) override;

private:
    // Drive parameters: the buttons of the dialogs and uploads, the gain boxes.
    void ConnectParameterButtons();
    // Run Status, Parameter Config, System Config: ended on a lost link.
    std::array<CDialog*, 3> ParameterDialogs();

    // A Return or Enter that a gain box took while this window is the active
    // one and no other window is modal over it, or a menu open: the only key
    // that writes the gains. Keys meant for other windows never do.
    bool GainEnter(const QWidget* receiver) const;
    void BuildSystemMenu();
    void InstallLinkEventHooks();
    void StopMonitoring();
    void SetMainTitle();
    void SetUpMonitor();   // binds the monitor's controls (construction)
    void InitMonitor();    // the monitor's part of the initialisation
    void FitToScreen();    // least and first size (ServoMainDlgSize.cpp)
    void StartHistory();   // at each start of monitoring

    CSettingsStore* m_pSettings = nullptr;
    AppSettings m_settingsRead;  // as read at the start: kept for what this run did not change
    QIcon m_hIcon;
    int m_nBaudRate = kDefaultBaud;
    bool m_bViewSent = false;
    bool m_bViewReceived = false;
    CProgressDlg m_dlgProgress;
    // The parameter dialogs, built once and reused.
    CRunStatusDlg m_dlgRunStatus;
    CParamConfigDlg m_dlgParamConfig;
    CSystemConfigDlg m_dlgSystemConfig;
    // The uploads: while one runs, each notice is an upload step first.
    CParamUpload m_upload;
    CGainPanel m_gainPanel;
    std::unique_ptr<Ui::ServoMainDlg> m_ui;
    QMenu* m_pSysMenu = nullptr;
    CCurveCtrl* m_pCurve = nullptr;
    QMenu* m_pCurveMenu = nullptr;
    CAnalysisWindow* m_pAnalysis = nullptr;  // a child window: Qt deletes it
    void ShowCurveMenu(const QPoint& globalPos);
    CColorSwatch* m_pSwatch[4] = {};
    // The menu's parameter-file commands (save, compare, load).
    std::unique_ptr<CParameterFileActions> m_pFileActions;
};
