#pragma once
// A report's comparison with a reference parameter file, as `ardelctl diff`
// compares: the registers of the file a drive may be given, each against the
// value read from the drive. Qt-free.
#include "params/ParameterFile.h"
#include "report/CommissioningReport.h"
#include "report/ReportRegisters.h"

#include <string>

// Registers the drive did not give are not compared (and not counted).
ReportReference CompareWithReference(const std::string& file, const ParameterFile& reference,
                                     const DriveValues& values);
