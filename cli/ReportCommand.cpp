/*
 * Builds a commissioning report from the drive's registers and writes it out as PDF or JSON.
 * PrepareReport makes the checks that need no drive and moves the parsed reference and run into
 * ReportInputs, which RunReport then only reads. RunReport fills one table of values indexed by
 * register address, and both the drive sections and the reference comparison work from it. The PDF
 * renderer is a file-wide pointer, so SetReportPdfRenderer has to run before PrepareReport when a
 * PDF is wanted.
 */
#include "cli/ReportCommand.h"

#include "cli/DriveSession.h"
#include "link/LinkEvents.h"
#include "link/SerialAdapters.h"
#include "monitor/RecordFile.h"
#include "params/WholeFileSave.h"
#include "report/ReportJson.h"
#include "report/ReportReference.h"
#include "report/ReportRegisters.h"
#include "report/StepSearch.h"

#include <chrono>
#include <vector>

namespace ctl {

namespace {

// The faults of a refused input printed before a count stands for the rest.
constexpr size_t kShownFaults = 20;

// While this is null, only --json gets past PrepareReport.
ReportPdfRenderer g_pdfRenderer = nullptr;

int RefuseInput(const std::vector<std::string>& errors, const std::string& file, std::ostream& err)
{
    for (const std::string& e : FirstFaults(errors, kShownFaults))
        err << "ardelctl: " << e << "\n";
    err << "ardelctl: " << file << " not used: nothing was sent to the drive\n";
    return kExitUsage;
}

// The drive's values of `addresses`; false with the reason said on `err`.
bool ReadDrive(CDriveSession& session, const CommandLine& cmd, const std::vector<int>& addresses, DriveValues& values,
               std::ostream& err)
{
    std::vector<int> read;
    const CDriveSession::Result r = session.Read(addresses, read);
    if (r == CDriveSession::Result::Ok) {
        // Values are placed by register address, not by position in the list. The cast makes them
        // signed: 65535 is stored as -1, 40000 as -25536.
        for (size_t i = 0; i < addresses.size(); ++i)
            values[static_cast<size_t>(addresses[i])] = static_cast<int16_t>(read[i]);
        return true;
    }
    if (r == CDriveSession::Result::NoAnswer)
        err << "ardelctl: " << NoAnswerText(cmd) << "\n";
    else if (r == CDriveSession::Result::Refused && !session.Refusals().empty())
        for (const CDriveSession::Refusal& f : session.Refusals())
            err << "ardelctl: the drive refused register " << f.address << ": " << ExceptionName(f.code)
                << " (exception " << f.code << ")\n";
    else
        err << "ardelctl: " << CDriveSession::ResultText(r) << "\n";
    err << "ardelctl: no report written: not every register could be read\n";
    return false;
}

ReportHeader Header(CDriveSession& session, const CommandLine& cmd)
{
    ReportHeader h;
    h.date = IsoLocalTime(std::chrono::system_clock::now());
    h.program = VersionText();
    h.port = cmd.port;
    const SerialAdapter adapter = DescribeSerialDevice(cmd.port);
    h.adapter = AdapterSummary(adapter);
    h.adapterStableName = AdapterStableName(adapter, cmd.port);
    h.baud = cmd.baud;
    h.format = cmd.format;
    h.slave = cmd.slave;
    // RunReport calls this after ReadDrive, so the counts are those at the end of the register
    // read.
    h.link = session.Counts();
    return h;
}

}  // namespace

void SetReportPdfRenderer(ReportPdfRenderer renderer)
{
    g_pdfRenderer = renderer;
}

int PrepareReport(const CommandLine& cmd, ReportInputs& inputs, std::ostream& err)
{
    if (!cmd.json && !g_pdfRenderer) {
        err << "ardelctl: this ardelctl was built without Qt and writes no PDF: give --json\n";
        return kExitUsage;
    }
    if (cmd.file != kStdioFile) {
        std::string why;
        if (!CanSaveFileWhole(cmd.file, cmd.force, why)) {
            const std::string existsText = ": exists already";
            // The --force hint depends on how the message ends: "a.pdf: exists already" gets it,
            // another reason does not. The text must match CanSaveFileWhole's wording or the hint
            // disappears. The length is tested first because the subtraction is unsigned and would
            // wrap on a shorter message.
            const bool exists = why.size() >= existsText.size() &&
                                why.compare(why.size() - existsText.size(), existsText.size(), existsText) == 0;
            err << "ardelctl: " << why << (exists ? " (--force replaces it)" : "") << "\n";
            return kExitUsage;
        }
    }
    if (!cmd.reference.empty()) {
        std::vector<std::string> errors;
        ParameterFile file;
        if (!LoadParameterFile(cmd.reference, file, errors))
            return RefuseInput(errors, cmd.reference, err);
        inputs.reference = std::move(file);
    }
    if (!cmd.steps.empty()) {
        std::vector<std::string> errors;
        RecordedRun run;
        if (!LoadRecordedRun(cmd.steps, run, errors))
            return RefuseInput(errors, cmd.steps, err);
        inputs.run = std::move(run);
    }
    return 0;
}

int RunReport(CDriveSession& session, const CommandLine& cmd, const ReportInputs& inputs, std::ostream& out,
              std::ostream& err)
{
    DriveValues values{};
    // A failed read returns before any output is made, so a report already at cmd.file stays as it
    // was.
    if (!ReadDrive(session, cmd, ReportAddresses(), values, err))
        return kExitDrive;

    CommissioningReport report;
    report.header = Header(session, cmd);
    FillDriveSections(values, report);
    if (inputs.reference)
        report.reference = CompareWithReference(cmd.reference, *inputs.reference, values);
    if (inputs.run)
        report.steps = MeasureSteps(*inputs.run, cmd.steps);
    report.note = cmd.note;
    report.engineer = cmd.engineer;

    std::string bytes;
    if (cmd.json) {
        bytes = FormatReportJson(report);
    } else {
        std::string why;
        if (!g_pdfRenderer || !g_pdfRenderer(report, bytes, why)) {
            err << "ardelctl: the PDF could not be made: " << (g_pdfRenderer ? why : "no PDF in this build") << "\n";
            return kExitUsage;
        }
    }
    // Only the report's bytes go to standard output; the closing message below is for a file
    // alone, since it would otherwise end up inside the document.
    if (cmd.file == kStdioFile) {
        out << bytes << std::flush;
        return 0;
    }
    std::string why;
    // This can still fail after PrepareReport's check, as the file system may have changed while
    // the drive was read.
    if (!SaveFileWhole(cmd.file, bytes, cmd.force, why)) {
        err << "ardelctl: " << why << "\n";
        return kExitUsage;
    }
    out << "report of " << ReportAddresses().size() << " registers written to " << cmd.file << "\n";
    return 0;
}

}  // namespace ctl
