#pragma once
// ardelctl report: the drive's settings and state read fresh into a
// commissioning report, as a PDF or (--json) a JSON document, with the
// differences from a reference parameter file (--reference) and the steps of
// a recorded run (--steps). The inputs are read and checked, and the report's
// file found writable, before the port opens; the file is written whole, and
// only when every read succeeded.
#include "cli/CommandLine.h"
#include "params/ParameterFile.h"
#include "report/CommissioningReport.h"
#include "report/RecordedRun.h"

#include <optional>
#include <ostream>
#include <string>

class CDriveSession;

namespace ctl {

struct ReportInputs {
    std::optional<ParameterFile> reference;
    std::optional<RecordedRun> run;
};

// Makes the PDF's bytes; false with the reason. Set by a program built with
// Qt; without one, report takes --json only.
using ReportPdfRenderer = bool (*)(const CommissioningReport& report, std::string& pdf, std::string& why);
void SetReportPdfRenderer(ReportPdfRenderer renderer);

// 0 when the report may be made, else kExitUsage with every fault written to `err`.
int PrepareReport(const CommandLine& cmd, ReportInputs& inputs, std::ostream& err);

// Reads the drive, makes the report and writes it; the exit status.
int RunReport(CDriveSession& session, const CommandLine& cmd, const ReportInputs& inputs, std::ostream& out,
              std::ostream& err);

}  // namespace ctl
