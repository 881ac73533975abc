#pragma once
// Port Config's port list names each adapter: beside the path its USB
// product, maker and serial number, below them its /dev/serial/by-id name
// and, for twins sharing a serial number, its USB port. The path
// stays each entry's text, so that it is what the edit field shows and what
// the dialog opens; the names are drawn only in the list that drops down.
#include <string>

class QComboBox;

// Adds the names to the entries `ports` holds now, read below `root` (see
// DescribeSerialDevices), and widens the drop-down list to show them whole.
void ShowAdapterNames(QComboBox* ports, const std::string& root = "/");

// The names an entry shows under its path: "" for a device that is not a USB
// adapter and has no stable name (a pseudo-terminal, an on-board UART).
std::string AdapterNamesOf(const std::string& devicePath, const std::string& root = "/");
