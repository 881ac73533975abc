#pragma once
// A commissioning report as one JSON document, holding what the PDF shows
// (the plots as the samples they are drawn from). Qt-free.
#include "report/CommissioningReport.h"

#include <string>

// The JSON text, ending with a newline.
std::string FormatReportJson(const CommissioningReport& report);
