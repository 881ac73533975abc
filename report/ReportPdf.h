#pragma once
// A commissioning report as a PDF, laid out by Qt's text document and
// written by QPdfWriter: the title, the header table, one table per group,
// the System Config choices, the lamps, the differences, each step with its
// figures and its plot (drawn with QPainter into the page), the note and the
// engineer's name at the end, and page numbers. Needs a QGuiApplication.
#include "report/CommissioningReport.h"

#include <string>

// The PDF's bytes in `pdf`; false with `why` set when Qt could not make it.
bool RenderReportPdf(const CommissioningReport& report, std::string& pdf, std::string& why);
