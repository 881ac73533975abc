#pragma once
// Names for USB devices that give no strings of their own, from the system's
// USB id database (usb.ids, as the hwdata package installs it). Only vendor
// lines and the product lines under them are read; the file is streamed, so
// a look-up holds no more of it than the names asked for.
#include <istream>
#include <map>
#include <set>
#include <string>

struct UsbIdNames {
    std::string vendor;   // "QinHeng Electronics"; "" when the vendor is not listed
    std::string product;  // "CH340 serial converter"; "" when the product is not listed
};

// One line of usb.ids as the look-up sees it.
struct UsbIdsLine {
    enum class Kind {
        Ignored,  // a comment, a blank line, an interface line: changes nothing
        Vendor,   // "1a86  QinHeng Electronics"
        Product,  // "\t7523  CH340 serial converter": belongs to the vendor above
        Other,    // any other line at the left margin (the class lists): ends the vendor
    };
    Kind kind = Kind::Ignored;
    std::string id;  // four hex digits, lower case, for a vendor or product line
    std::string name;
};
UsbIdsLine ParseUsbIdsLine(const std::string& line);

// The names of each of `usbIds` ("1a86:7523", as SerialAdapter::usbId holds
// them) found in `database`, in one pass over it; ids it does not list are
// left out.
std::map<std::string, UsbIdNames> LookUpUsbIds(std::istream& database, const std::set<std::string>& usbIds);

// The same in the system's database below `root`: usr/share/hwdata/usb.ids,
// else usr/share/misc/usb.ids. Empty when there is neither or nothing is asked.
std::map<std::string, UsbIdNames> LookUpUsbIds(const std::set<std::string>& usbIds, const std::string& root = "/");
