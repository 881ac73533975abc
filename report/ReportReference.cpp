/*
 * Goes through the writable entries of a reference file in their own order, counts those the drive
 * gave a value for and lists the ones that differ.
 */
#include "report/ReportReference.h"

#include "link/RegisterTable.h"

ReportReference CompareWithReference(const std::string& file, const ParameterFile& reference, const DriveValues& values)
{
    ReportReference out;
    out.file = file;
    out.fileDate = reference.date;
    out.fileProgram = reference.program;
    for (const ParameterEntry& e : WritableEntries(reference)) {
        // The address indexes the array of values below, so it has to be tested first.
        if (!IsRegisterAddress(e.address))
            continue;
        const std::optional<int16_t>& drive = values[static_cast<size_t>(e.address)];
        if (!drive)
            continue;
        ++out.compared;
        if (*drive != e.value) {
            const char* name = RegisterNameOf(e.address);
            out.differences.push_back({e.address, name ? name : "", e.value, *drive});
        }
    }
    return out;
}
