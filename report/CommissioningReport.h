#pragma once
// A commissioning report: the record a field engineer hands the machine's
// owner when a drive has been put into service. What the link was, every
// setting the screens read and write, grouped as the screens group them,
// with the value read from the drive when the report was made; the run
// status and its lamps; the differences from a reference parameter file; the
// step responses of a recorded run; a note and the engineer's name. The
// formats (ReportJson, ReportPdf) write what this holds and nothing else. Qt-free.
#include "link/LineFormat.h"
#include "link/LinkStatistics.h"
#include "monitor/StepFigures.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kReportFormat = "ardel-commissioning-report";
inline constexpr int kReportFormatVersion = 1;

struct ReportHeader {
    std::string date;     // local time, ISO 8601 with the offset from UTC
    std::string program;  // "ardelctl 1.0"
    std::string port;
    std::string adapter;            // as `ardelctl ports` describes it; "" for a device not on USB
    std::string adapterStableName;  // its /dev/serial/by-id name, or ""
    int baud = 0;
    LineFormat format;
    int slave = 0;
    LinkCounts link;  // what crossed the line since the port was opened
};

// One register as a screen shows it.
struct ReportRegister {
    int address = 0;
    std::string label;             // the screen's label without its colon ("Pos Filtter")
    std::optional<int16_t> value;  // none: not read from the drive, never filled in
    std::string meaning;           // a packed word's choices, or the value's unit; may be ""
    bool packed = false;           // a word of packed choices (shown in hex beside its number)
};

struct ReportGroup {
    std::string title;  // "Gain", "Parameter Config: Pos Loop", "System Config"
    std::vector<ReportRegister> registers;
};

struct ReportChoice {
    int address = 0;
    std::string setting;  // "Control Mode"
    std::string choice;   // "Pos Control"
    bool shown = true;    // false: the word holds a code no control of the dialog shows
};

struct ReportLamp {
    std::string name;  // "Over Current"
    int bit = 0;
    bool green = false;
    bool fault = false;  // a fault lamp (red on its fault); else the "Run" lamp
};

struct ReportRunStatus {
    int address = 0;
    std::optional<int16_t> word;  // none: not read (and no lamps)
    std::vector<ReportLamp> lamps;
};

struct ReportDifference {
    int address = 0;
    std::string name;
    int fileValue = 0;
    int driveValue = 0;
};

struct ReportReference {
    std::string file;
    std::string fileDate;     // as the file says it was saved
    std::string fileProgram;  // and by what
    size_t compared = 0;
    std::vector<ReportDifference> differences;
};

// One step of a recorded run: the window around it, its figures and the
// samples they were computed from (the plot's data).
struct ReportStep {
    double fromMs = 0;
    double toMs = 0;
    StepFigures figures;
    std::vector<TimedValue> command;
    std::vector<TimedValue> actual;
};

struct ReportStepPair {
    std::string command;  // "Pos Cmd"
    std::string actual;   // "Real Pos"
    std::vector<ReportStep> steps;
    size_t stepsLeftOut = 0;  // steps found beyond those listed
    bool wholeRun = false;    // no step found: one set of figures over the whole run
};

struct ReportSteps {
    std::string file;
    size_t rows = 0;
    std::vector<ReportStepPair> pairs;
};

struct CommissioningReport {
    ReportHeader header;
    std::vector<ReportGroup> groups;
    std::vector<ReportChoice> systemConfig;
    ReportRunStatus runStatus;
    std::optional<ReportReference> reference;
    std::optional<ReportSteps> steps;
    std::string note;
    std::string engineer;
};
