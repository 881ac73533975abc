#pragma once
// The texts the application and its main window show. They are kept letter
// for letter as the drive's users know them, misspellings and the full-width
// comma included: do not correct them.

// Start-up and the caption.
inline constexpr char kAlreadyRunningText[] = "Ardel驱动器调节软件已运行！";
inline constexpr char kAlreadyRunningCaption[] = "启动失败";
inline constexpr char kSingleInstanceName[] = "Ardel驱动器参数调节";
inline constexpr char kMainTitle[] = "Ardel Servo Motor Control(Serial ver)  ";  // the build date follows
inline constexpr char kAboutItemText[] = "关于 ArdelStepMotor(&A)...";

// Connection.
inline constexpr char kNotFoundPortText[] = "Not Found Port";
inline constexpr char kCanNotOpenPortText[] = "Can not Open Port";         // start-up
inline constexpr char kCanNotOpenPortDialogText[] = "Can not open Port";   // Port Config
inline constexpr char kConnectingCaption[] = "Is being connected, please wait...";
inline constexpr char kPortOpenStartup[] = "Port open";     // after the start-up connection
inline constexpr char kPortOpenDialog[] = "Port Open";      // after Port Config returns
inline constexpr char kPortNotOpen[] = "Port not open";
inline constexpr char kConnected[] = "Connected";
inline constexpr char kDisconnect[] = "Disconnect";

// Monitoring.
inline constexpr char kMonitorButtonText[] = "Monitor";
inline constexpr char kStopMonitorButtonText[] = "Stop Monitor";
inline constexpr char kMonitoringCloseText[] = "Montioring，Please wait while the exit...";

// The gain panel's write.
inline constexpr char kGainWriteCaption[] = "Being processed, please wait...";
inline constexpr char kGainWriteDoneText[] = "Downlaod Over...";

// Status line of the gain panel's write, one line per box.
inline constexpr const char* kGainWriteStatus[9] = {"Download Pp...", "Download Pd...", "Download Pf...",
                                                    "Download Vf...", "Download Vp...", "Download Vi...",
                                                    "Download Vd...", "Download Cd...", "Download Ci..."};

// Our own text (not the drive's).
inline constexpr char kGainWriteLinkLostText[] =
    "The link to the drive was lost while the gains were written; the gains not yet written stay marked "
    "and go out with the next Enter.";
inline constexpr char kGainWriteBusTimeoutText[] =
    "The drive did not free the line in time while the gains were written; the gains not yet written stay "
    "marked and go out with the next Enter.";

// The window's menu: the link's counts.
inline constexpr char kLinkStatisticsItem[] = "Link statistics...";
inline constexpr char kLinkStatisticsCaption[] = "Link statistics";
inline constexpr char kNoPortStatisticsText[] = "No port is open.";
