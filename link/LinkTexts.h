#pragma once
// The drive link's fixed texts. They are kept letter for letter as the
// drive's users know them, misspellings included: do not correct them.

// Shown to the user.
inline constexpr char kCrcErrorText[] = "Data validation errors";
inline constexpr char kProtocolTimeoutText[] = "RS485ProtocolOne Thread Timeout";
inline constexpr char kProtocolErrorText[] = "RS485ProtocolOne Thread Unknown Error Occurs";

// The link's own texts, beyond those above.
inline constexpr char kDuplicateAnswerText[] = "More than one answer to one request: two drives at address 1?";
inline constexpr char kLateAfterWriteOffText[] =
    "An answer came after the link had stopped waiting for it (a drive slower than the time-out, --timeout)";

// The serial port's reports: shown nowhere, kept for diagnosis.
namespace PortReport {
inline constexpr char kCreateFile[] = "CreateFile()";
inline constexpr char kRxCharExists[] = "Error occurs while initializing EvRXCHAR Event";
inline constexpr char kSetCommState[] = "SetCommState()";
inline constexpr char kSetCommTimeouts[] = "SetCommTimeouts()";
inline constexpr char kThreadStart[] = "Error occurs during initializing m_apReadWriteThread";
inline constexpr char kWaitCommEvent[] = "WaitCommEvent()";
inline constexpr char kWaitTimeout[] = "WaitCommEvent() Timeout";
inline constexpr char kWaitFailed[] = "WaitCommEvent() Unknown Error Occurs";
inline constexpr char kReadFile[] = "ReadFile()";
inline constexpr char kWriteTimeout[] = "WriteFile() Timeout";
inline constexpr char kWriteDefault[] = "WriteFile() default error";
inline constexpr char kWriteFile[] = "WriteFile()";
}  // namespace PortReport
