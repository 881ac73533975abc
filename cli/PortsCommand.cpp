/*
 * Prints the serial adapters it is given, leaving out whatever detail one lacks.
 */
#include "cli/PortsCommand.h"

#include "cli/CommandLine.h"

namespace ctl {

int PrintPorts(const std::vector<SerialAdapter>& adapters, std::ostream& out, std::ostream& err)
{
    if (adapters.empty()) {
        // An empty list counts as a failure and is told on `err`, so a script reading `out` gets
        // no line.
        err << "ardelctl: no serial port found (is the adapter plugged in? pseudo-terminals are not listed)\n";
        return kExitDrive;
    }
    for (const SerialAdapter& a : adapters) {
        const std::string summary = AdapterSummary(a);
        out << a.path;
        if (!summary.empty())
            out << "  " << summary;
        out << "\n";
        if (!a.byIdPath.empty())
            out << "    " << a.byIdPath << "\n";
    }
    return 0;
}

}  // namespace ctl
