#pragma once
// The drive's part of a report: the registers the screens read and write, in
// the groups and with the labels of the screens that show them (the gain
// panel, Parameter Config's four pages, System Config with the choices its
// packed words hold), and the run status word with its lamps. Made from the
// register table. Qt-free.
#include "link/DriveRegisters.h"
#include "report/CommissioningReport.h"

#include <array>
#include <optional>
#include <vector>

// The registers a report reads, each once, ascending.
std::vector<int> ReportAddresses();

// The values read, by address; an address without a value was not read.
using DriveValues = std::array<std::optional<int16_t>, kRegisterCount>;

// The groups, the System Config choices and the run status of `report`, from `values`.
void FillDriveSections(const DriveValues& values, CommissioningReport& report);
