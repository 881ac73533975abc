#pragma once
// The PDF of a report from a program that has no QGuiApplication (ardelctl):
// one is made for the time of the call, on the offscreen platform unless
// QT_QPA_PLATFORM names another, so that no display is needed or opened.
#include "report/CommissioningReport.h"

#include <string>

bool RenderReportPdfWithoutWindows(const CommissioningReport& report, std::string& pdf, std::string& why);
