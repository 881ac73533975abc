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
inline constexpr char kCanNotOpenPortText[] = "Can not Open Port";        // start-up
inline constexpr char kCanNotOpenPortDialogText[] = "Can not open Port";  // Port Config
inline constexpr char kConnectingCaption[] = "Is being connected, please wait...";
inline constexpr char kPortOpenStartup[] = "Port open";  // after the start-up connection
inline constexpr char kPortOpenDialog[] = "Port Open";   // after Port Config returns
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

// The window's menu: the commissioning report and its dialog.
inline constexpr char kReportItem[] = "Commissioning report...";
inline constexpr char kReportTitle[] = "Commissioning report";
inline constexpr char kReportNotesLabel[] = "Notes:";
inline constexpr char kReportEngineerLabel[] = "Engineer:";
inline constexpr char kReportReferenceLabel[] = "Reference file:";
inline constexpr char kReportBrowse[] = "Browse...";
inline constexpr char kReportFormatLabel[] = "Format:";
inline constexpr char kReportPdf[] = "PDF";
inline constexpr char kReportJson[] = "JSON";
inline constexpr char kReportSave[] = "Save...";
inline constexpr char kReportCancel[] = "Cancel";
inline constexpr char kReportReferenceCaption[] = "Reference file";
inline constexpr char kReportSaveCaption[] = "Save commissioning report";
inline constexpr char kReportPdfFilter[] = "PDF files (*.pdf);;All files (*)";
inline constexpr char kReportJsonFilter[] = "JSON files (*.json);;All files (*)";
inline constexpr char kReportPdfName[] = "commissioning-report.pdf";
inline constexpr char kReportJsonName[] = "commissioning-report.json";
inline constexpr char kReportReadingCaption[] = "Reading the drive for the report, please wait...";
// %1: the reference file.
inline constexpr char kReportBadReferenceText[] =
    "%1 cannot be used as the reference; nothing was read from the drive:";
inline constexpr char kReportMonitoringText[] = "The monitor is running; stop it before making a report.";
inline constexpr char kReportSavedText[] = "Saved the commissioning report to %1.";
inline constexpr char kReportNotSavedText[] = "The report was not saved: %1";
inline constexpr char kReportLinkLostText[] = "the link to the drive was lost.";
inline constexpr char kReportNoAnswerText[] = "the drive did not answer every read in time.";
// %1: the register's address, %2: its name.
inline constexpr char kReportNoValueText[] = "the drive gave no value of register %1 (%2).";
