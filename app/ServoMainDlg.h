#pragma once
// The main window (template 102): lives for the whole run, shows the monitor
// panel (curves and statistics), the gain panel and the link state, opens
// every other dialog, and is the user-interface end of the drive link: it
// hands the port's byte notices to the link's receive handling, is the
// default target window and alone receives the link notices (address 128).
#include "app/AppSettings.h"
#include "app/DriveFaultField.h"
#include "app/FocusFrame.h"
#include "app/MessageHistory.h"
#include "link/DriveLink.h"
#include "app/GainPanel.h"
#include "app/MonitorPanel.h"
#include "app/ServoMainDlgIds.h"
#include "app/ScreenFit.h"
#include "link/DriveRegisters.h"
#include "link/ReceiveHandler.h"
#include "link/ScreenLink.h"
#include "params/ParamConfigDlg.h"
#include "params/ParamUpload.h"
#include "params/ProgressDlg.h"
#include "params/RunStatusDlg.h"
#include "params/SystemConfigDlg.h"
#include "platform/qt/Dialog.h"

#include <QIcon>

#include <array>
#include <memory>

class CParameterFileActions;
class QContextMenuEvent;
class QMenu;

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
    static constexpr int kMonitorTimer = CMonitorPanel::kTimer;

    void EnableLinkControls(bool enable);
    LRESULT OnRegValue(WPARAM address, LPARAM value);
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;
    // "Port Control", and the offer after a lost link: the Port Config dialog, modal.
    void OnPortControl();
    // The port and link fields (1001, 1012) as the link stands now; the port
    // field keeps the start-up form "Port open" while the port stays open.
    void ShowLinkFields();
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

    // The monitor: the plot and its menu, the channel, time, colour and width
    // controls, "Monitor", the statistics, the recording and the analysis view.
    CMonitorPanel& Monitor() { return m_monitor; }
    const CMonitorPanel& Monitor() const { return m_monitor; }

    // The window's system menu: shown on a right click on its background.
    QMenu* SystemMenu() const { return m_pSysMenu; }
    // The rate the link opens with and Port Config offers first.
    int BaudRate() const { return m_nBaudRate; }
    void SetBaudRate(int baud) { m_nBaudRate = baud; }
    // "View Send Msg" and "View Recv Msg" are checked.
    bool ViewSent() const { return m_bViewSent; }
    bool ViewReceived() const { return m_bViewReceived; }
    // The progress window, the parameter dialogs, the uploads, the gain panel.
    // The parameter dialogs are made on first use (a button, or one of these).
    CProgressDlg& Progress() { return m_dlgProgress; }
    CRunStatusDlg& RunStatus();
    CParamConfigDlg& ParamConfig();
    CSystemConfigDlg& SystemConfig();
    CParamUpload& Upload() { return m_upload; }
    CGainPanel& Gains() { return m_gainPanel; }
    const CDriveFaultField& FaultField() const { return *m_pFaultField; }
    const CMessageHistory* MessageHistory() const { return m_pMessageHistory; }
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
    // Run Status, Parameter Config, System Config, those made so far (null
    // for one never used): ended on a lost link.
    std::array<CDialog*, 3> ParameterDialogs();

    // A Return or Enter that a gain box took while this window is the active
    // one and no other window is modal over it, or a menu open: the only key
    // that writes the gains. Keys meant for other windows never do.
    bool GainEnter(const QWidget* receiver) const;
    void BuildSystemMenu();
    // The link's counts since its port was opened, in a box.
    void ShowLinkStatistics();
    // A settings file that could not be read or written, said once in the Msg Log.
    void SaySettingsProblem();
    std::string m_strSettingsProblemSaid;
    void InstallLinkEventHooks();
    void SetMainTitle();
    void FitToScreen();  // least and first size and place (ServoMainDlgSize.cpp)
    void WrapMiddleRow();

    CSettingsStore* m_pSettings = nullptr;
    AppSettings m_settingsRead;  // as read at the start: kept for what this run did not change
    QIcon m_hIcon;
    int m_nBaudRate = kDefaultBaud;
    bool m_bViewSent = false;
    bool m_bViewReceived = false;
    CProgressDlg m_dlgProgress;
    // The parameter dialogs, built at their first use and reused: none of
    // them costs the start anything.
    std::unique_ptr<CRunStatusDlg> m_dlgRunStatus;
    std::unique_ptr<CParamConfigDlg> m_dlgParamConfig;
    std::unique_ptr<CSystemConfigDlg> m_dlgSystemConfig;
    // The uploads: while one runs, each notice is an upload step first.
    CParamUpload m_upload;
    CGainPanel m_gainPanel;
    std::unique_ptr<Ui::ServoMainDlg> m_ui;
    QMenu* m_pSysMenu = nullptr;
    // The menu's parameter-file commands (save, compare, load).
    std::unique_ptr<CParameterFileActions> m_pFileActions;
    CMonitorPanel m_monitor;
    CFocusFrame m_focusFrames;  // on the colour buttons and "Exit"
    // A drive fault in sight beside the link's state.
    std::unique_ptr<CDriveFaultField> m_pFaultField;
    // What the Msg Log said before (a child of the Msg Log line).
    CMessageHistory* m_pMessageHistory = nullptr;
    // Keeps the window, frame included, on its screen's free area.
    CScreenFit m_screenFit{*this};
};
