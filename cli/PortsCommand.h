#pragma once
// ardelctl ports: each serial device of the machine with what tells adapters
// apart (USB product, maker, serial number, /dev/serial/by-id name).
#include "link/SerialAdapters.h"

#include <ostream>
#include <vector>

namespace ctl {

// One line per device, "PATH  SUMMARY", and its stable name indented below
// it where there is one. Exit status 0, or 1 (with a message on `err`) when
// the machine has no serial device.
int PrintPorts(const std::vector<SerialAdapter>& adapters, std::ostream& out, std::ostream& err);
// The same, with `json`: {"ports": [{"path", "byId", "summary", "product",
// "manufacturer", "serialNumber", "usbId", "usbPort"}]}, null where not known
// (and an empty list, exit status 1, when there is no device).
int PrintPorts(const std::vector<SerialAdapter>& adapters, bool json, std::ostream& out, std::ostream& err);

}  // namespace ctl
