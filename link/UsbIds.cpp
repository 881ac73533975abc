/*
 * Finds vendor and product names for USB ids written "vendor:product" in a usb.ids text database.
 * The path overload opens a database file and passes the stream on; the stream overload groups the
 * wanted ids by vendor, then reads the lines once, in order. A product line carries no vendor id,
 * so its meaning depends on the vendor line last read, and that state is kept from line to line.
 * Ids are compared in lower case and handed back in the caller's spelling.
 */
#include "link/UsbIds.h"

#include <filesystem>
#include <fstream>

namespace {

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = Lower(c);
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads "XXXX  Name" at `at`: four hex digits, blanks, then a name up to the
// line end less trailing blanks. False when the line is not of that form.
bool ReadIdAndName(const std::string& line, size_t at, std::string& id, std::string& name)
{
    if (line.size() < at + 4)
        return false;
    for (size_t i = at; i < at + 4; ++i)
        if (!IsHex(line[i]))
            return false;
    size_t start = at + 4;
    // A blank must follow the four digits, so a longer word such as "abcde" is not taken for the
    // id "abcd".
    if (start >= line.size() || !IsBlank(line[start]))
        return false;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    size_t end = line.size();
    while (end > start && (IsBlank(line[end - 1]) || line[end - 1] == '\r'))
        --end;
    if (end == start)
        return false;
    id = LowerCase(line.substr(at, 4));
    name = line.substr(start, end - start);
    return true;
}

}  // namespace

UsbIdsLine ParseUsbIdsLine(const std::string& line)
{
    UsbIdsLine parsed;
    if (line.empty() || line[0] == '#' || line[0] == '\r')
        return parsed;
    if (line[0] == '\t') {
        // Two tabs: an interface of the product above; not needed.
        if (line.size() > 1 && line[1] != '\t' && ReadIdAndName(line, 1, parsed.id, parsed.name))
            parsed.kind = UsbIdsLine::Kind::Product;
        return parsed;
    }
    if (ReadIdAndName(line, 0, parsed.id, parsed.name))
        parsed.kind = UsbIdsLine::Kind::Vendor;
    else
        parsed.kind = UsbIdsLine::Kind::Other;
    return parsed;
}

std::map<std::string, UsbIdNames> LookUpUsbIds(std::istream& database, const std::set<std::string>& usbIds)
{
    // vendor id -> the product ids asked for under it
    std::map<std::string, std::set<std::string>> wanted;
    for (const std::string& usbId : usbIds) {
        const size_t colon = usbId.find(':');
        if (colon != std::string::npos)
            wanted[LowerCase(usbId.substr(0, colon))].insert(LowerCase(usbId.substr(colon + 1)));
    }
    std::map<std::string, UsbIdNames> found;
    if (wanted.empty())
        return found;

    // Points into wanted, which no longer changes from here on; while it is null, product lines
    // are skipped.
    const std::set<std::string>* products = nullptr;  // those of the vendor being read
    std::string vendorId, vendorName;
    std::string line;
    while (std::getline(database, line)) {
        const UsbIdsLine parsed = ParseUsbIdsLine(line);
        switch (parsed.kind) {
        case UsbIdsLine::Kind::Ignored:
            break;
        case UsbIdsLine::Kind::Other:
            // An unindented line that is no vendor ends the vendor's block; otherwise indented
            // lines below it could be taken for that vendor's products.
            products = nullptr;
            break;
        case UsbIdsLine::Kind::Vendor: {
            const auto it = wanted.find(parsed.id);
            products = it == wanted.end() ? nullptr : &it->second;
            vendorId = parsed.id;
            vendorName = parsed.name;
            // The vendor name is stored at once under each id asked for, so an id whose product is
            // not listed still gets its vendor.
            if (products)
                for (const std::string& product : *products) {
                    std::string key = vendorId;
                    key += ':';
                    key += product;
                    found[key].vendor = vendorName;
                }
            break;
        }
        case UsbIdsLine::Kind::Product:
            if (products && products->count(parsed.id))
                found[vendorId + ":" + parsed.id].product = parsed.name;
            break;
        }
    }
    // Give back the ids as they were asked for.
    std::map<std::string, UsbIdNames> byAsked;
    // Ids that differ only in case share one entry in found: "1A2B:00FF" and "1a2b:00ff" each get
    // a copy under their own spelling. Ids not found are left out.
    for (const std::string& usbId : usbIds) {
        const auto it = found.find(LowerCase(usbId));
        if (it != found.end())
            byAsked[usbId] = it->second;
    }
    return byAsked;
}

std::map<std::string, UsbIdNames> LookUpUsbIds(const std::set<std::string>& usbIds, const std::string& root)
{
    if (usbIds.empty())
        return {};
    // The paths have no leading slash because appending an absolute path would discard root. The
    // first file that opens decides, even when it lacks the ids.
    for (const char* file : {"usr/share/hwdata/usb.ids", "usr/share/misc/usb.ids"}) {
        std::ifstream in(std::filesystem::path(root) / file);
        if (in)
            return LookUpUsbIds(in, usbIds);
    }
    return {};
}
