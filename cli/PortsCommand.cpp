/*
 * Prints a list of serial adapters the caller has already gathered, as indented text or as one
 * JSON document; it looks for no devices itself. Both forms share the rule for an empty list, so
 * the exit status does not depend on the form chosen.
 */
#include "cli/PortsCommand.h"

#include "cli/CommandLine.h"

#include <nlohmann/json.hpp>

namespace ctl {

namespace {

// The key stays in the object with a null value, so every port entry has the same eight keys.
nlohmann::ordered_json OrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

void PrintPortsJson(const std::vector<SerialAdapter>& adapters, std::ostream& out)
{
    // Starts as an array because a default-constructed value is null: with no adapters the
    // document must still hold an empty list.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SerialAdapter& a : adapters) {
        nlohmann::ordered_json port;
        port["path"] = a.path;
        port["byId"] = OrNull(a.byIdPath);
        port["summary"] = OrNull(AdapterSummary(a));
        port["product"] = OrNull(a.product);
        port["manufacturer"] = OrNull(a.manufacturer);
        port["serialNumber"] = OrNull(a.serialNumber);
        port["usbId"] = OrNull(a.usbId);
        port["usbPort"] = OrNull(a.usbPort);
        list.push_back(std::move(port));
    }
    nlohmann::ordered_json doc;
    doc["ports"] = std::move(list);
    out << doc.dump(2) << "\n";
}

}  // namespace

int PrintPorts(const std::vector<SerialAdapter>& adapters, std::ostream& out, std::ostream& err)
{
    return PrintPorts(adapters, false, out, err);
}

int PrintPorts(const std::vector<SerialAdapter>& adapters, bool json, std::ostream& out, std::ostream& err)
{
    // Comes before the empty test so that a JSON reader gets a whole document on `out` even when
    // the status is kExitDrive.
    if (json)
        PrintPortsJson(adapters, out);
    if (adapters.empty()) {
        err << "ardelctl: no serial port found (is the adapter plugged in? pseudo-terminals are not listed)\n";
        return kExitDrive;
    }
    if (json)
        return 0;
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
