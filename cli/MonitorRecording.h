#pragma once
// A monitor run recorded to a CSV file as it goes: the wall-clock time of
// each sample, the milliseconds since the start and one column per signal.
// Each row goes to the file in one write(), so that a process killed at any
// moment leaves every row before the kill, whole.
#include <chrono>
#include <string>
#include <vector>

class CMonitorRecording {
public:
    CMonitorRecording() = default;
    // Discards the file as Discard does: a run that ended without a row
    // leaves no file of its own behind.
    ~CMonitorRecording();
    CMonitorRecording(const CMonitorRecording&) = delete;
    CMonitorRecording& operator=(const CMonitorRecording&) = delete;

    // Creates the file before anything is sent; an existing one is replaced
    // only with `replace` (and emptied only when the header is written).
    bool Create(const std::string& path, bool replace, std::string& why);
    // Removes the file if Create made it and no row was recorded (the header
    // alone is no recording).
    void Discard();

    // The header: "time,time_ms," and the signal names.
    bool WriteHeader(const std::vector<std::string>& names, std::string& why);
    // One sample: `cells` are the signal columns, comma-separated, as printed.
    bool WriteRow(std::chrono::system_clock::time_point at, long long ms, const std::string& cells, std::string& why);

private:
    bool WriteAll(const std::string& text, std::string& why);

    int m_fd = -1;
    std::string m_path;    // as given, for messages
    std::string m_target;  // the file written, its links followed
    bool m_bCreated = false;
    bool m_bWritten = false;
};
