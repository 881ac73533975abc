// Fuzz target for the names of serial adapters read from sysfs. A fake tree
// (made once, in a temporary folder) holds one USB adapter on ttyUSB0; the
// input, split at NUL bytes, is the contents of its idVendor, idProduct,
// product, manufacturer and serial files, and then the name of its
// /dev/serial/by-id link, and then the USB id database (usb.ids). The first
// byte says which of the five files and the database exist.
// Whatever the files hold: each name is the first line of its file without
// the line end and trailing blanks, the device is USB exactly when idVendor
// says so, names from the database are only looked up for a device that
// lacks its own and are names the database holds, the device reads the same
// by its stable name, and the summary is one line that is empty exactly for
// a device not on USB. Every line of the database parses to a well-formed
// vendor or product line or to neither.
#include "link/SerialAdapters.h"
#include "link/UsbIds.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kAttributes[] = {"idVendor", "idProduct", "product", "manufacturer", "serial"};
constexpr char kUsbPort[] = "1-2";

struct FakeTree {
    fs::path root;
    fs::path usb;  // the USB device's folder, where the attributes are
    fs::path byId;
    fs::path usbIds;

    FakeTree()
    {
        char tmpl[] = "/tmp/ardel-fuzz-adapters-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            std::abort();
        }
        root = tmpl;
        usb = root / "sys/devices/pci0000:00/0000:00:14.0/usb1" / kUsbPort;
        const fs::path tty = usb / "1-2:1.0" / "ttyUSB0";
        fs::create_directories(tty);
        const fs::path entry = root / "sys/class/tty/ttyUSB0";
        fs::create_directories(entry);
        fs::create_directory_symlink(fs::relative(tty, entry), entry / "device");
        byId = root / "dev/serial/by-id";
        fs::create_directories(byId);
        usbIds = root / "usr/share/hwdata/usb.ids";
        fs::create_directories(usbIds.parent_path());
    }
    ~FakeTree()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

FakeTree& Tree()
{
    static FakeTree tree;
    return tree;
}

[[noreturn]] void Fail(const char* what, const std::vector<std::string>& parts)
{
    std::fprintf(stderr, "serial adapter names: %s\n", what);
    for (const std::string& p : parts)
        std::fprintf(stderr, "  [%.200s]\n", p.c_str());
    std::abort();
}

// What a name read from `contents` must be: its first line, less the line end and trailing blanks.
std::string FirstLine(const std::string& contents)
{
    std::string line = contents.substr(0, contents.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

// A file name the input can give the link: no slash or NUL, not empty, "." or "..".
std::string LinkName(std::string name)
{
    if (name.size() > 200)
        name.resize(200);
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "usb-" + name + "-if00-port0";
    return name;
}

void CheckSame(const SerialAdapter& a, const SerialAdapter& b, const std::vector<std::string>& parts)
{
    if (a.byIdPath != b.byIdPath || a.product != b.product || a.manufacturer != b.manufacturer ||
        a.serialNumber != b.serialNumber || a.usbId != b.usbId || a.usbPort != b.usbPort ||
        a.knownVendor != b.knownVendor || a.knownProduct != b.knownProduct)
        Fail("the device reads otherwise by its stable name", parts);
}

bool IsLowerHexId(const std::string& id)
{
    if (id.size() != 4)
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Each line of the database parses to a vendor or product line with a
// four-digit id and a name of that line, or to neither with nothing in it.
void CheckDatabaseLines(const std::string& database, const std::vector<std::string>& parts)
{
    size_t start = 0;
    while (start <= database.size()) {
        const size_t end = std::min(database.find('\n', start), database.size());
        const std::string line = database.substr(start, end - start);
        const UsbIdsLine parsed = ParseUsbIdsLine(line);
        const bool named = parsed.kind == UsbIdsLine::Kind::Vendor || parsed.kind == UsbIdsLine::Kind::Product;
        if (named != !parsed.id.empty() || named != !parsed.name.empty())
            Fail("a database line has an id or a name but is no vendor or product line", parts);
        if (named && (!IsLowerHexId(parsed.id) || line.find(parsed.name) == std::string::npos ||
                      parsed.name.back() == ' ' || parsed.name.back() == '\t' || parsed.name.back() == '\r'))
            Fail("a database line's id or name is not read off the line", parts);
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTree& tree = Tree();
    const unsigned present = size > 0 ? data[0] : 0x1f;
    std::vector<std::string> parts(1);
    for (size_t i = size > 0 ? 1 : 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 7)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    parts.resize(7);
    const bool withDatabase = (present & (1u << 5)) != 0;
    std::error_code dbEc;
    if (withDatabase)
        std::ofstream(tree.usbIds, std::ios::binary | std::ios::trunc) << parts[6];
    else
        fs::remove(tree.usbIds, dbEc);
    CheckDatabaseLines(parts[6], parts);

    std::string contents[5];
    for (size_t k = 0; k < 5; ++k) {
        const fs::path file = tree.usb / kAttributes[k];
        std::error_code ec;
        if (present & (1u << k)) {
            contents[k] = parts[k];
            std::ofstream(file, std::ios::binary | std::ios::trunc) << contents[k];
        } else {
            fs::remove(file, ec);
        }
    }
    std::error_code ec;
    for (const fs::directory_entry& link : fs::directory_iterator(tree.byId, ec))
        fs::remove(link.path(), ec);
    const std::string linkName = LinkName(parts[5]);
    fs::create_symlink("../../ttyUSB0", tree.byId / linkName, ec);
    if (ec)
        Fail("the fake tree could not take the link", parts);

    const SerialAdapter adapter = DescribeSerialDevice("/dev/ttyUSB0", tree.root.string());
    if (adapter.path != "/dev/ttyUSB0")
        Fail("the device is not named by the path it was asked for", parts);
    if (adapter.byIdPath != "/dev/serial/by-id/" + linkName)
        Fail("the stable name is not the link's", parts);

    const bool usb = (present & 1u) != 0 && !FirstLine(contents[0]).empty();
    if (adapter.IsUsb() != usb)
        Fail("a device is USB other than by its idVendor", parts);
    if (usb) {
        if (adapter.usbId != FirstLine(contents[0]) + ":" + FirstLine(contents[1]))
            Fail("the USB id is not vendor:product", parts);
        if (adapter.product != FirstLine(contents[2]) || adapter.manufacturer != FirstLine(contents[3]) ||
            adapter.serialNumber != FirstLine(contents[4]))
            Fail("a name is not the first line of its file", parts);
        if (adapter.usbPort != kUsbPort)
            Fail("the bus position is not the USB device's folder", parts);
    } else if ((present & 1u) == 0 && (!adapter.product.empty() || !adapter.manufacturer.empty() ||
                                       !adapter.serialNumber.empty() || !adapter.usbPort.empty())) {
        // Without idVendor the folder is not taken for a USB device at all.
        Fail("USB names for a device without idVendor", parts);
    }

    const bool lacksStrings = usb && (adapter.product.empty() || adapter.manufacturer.empty());
    if ((!adapter.knownVendor.empty() || !adapter.knownProduct.empty()) && (!withDatabase || !lacksStrings))
        Fail("names from a database that is not there, or for a device that has its own", parts);
    for (const std::string* known : {&adapter.knownVendor, &adapter.knownProduct})
        if (known->find('\n') != std::string::npos || parts[6].find(*known) == std::string::npos)
            Fail("a name from the database is not one of its names", parts);

    const std::string summary = AdapterSummary(adapter);
    if (summary.empty() != !adapter.IsUsb())
        Fail("the summary is empty for a USB device, or not for another", parts);
    if (summary.find('\n') != std::string::npos)
        Fail("the summary is more than one line", parts);
    if (adapter.IsUsb()) {
        const std::string what = !adapter.product.empty()        ? adapter.product
                                 : !adapter.knownProduct.empty() ? adapter.knownProduct
                                                                 : "USB device " + adapter.usbId;
        if (summary.compare(0, what.size(), what) != 0)
            Fail("the summary does not start with the product", parts);
        const std::string& maker = adapter.manufacturer.empty() ? adapter.knownVendor : adapter.manufacturer;
        if (summary.find(maker) == std::string::npos ||
            summary.find(adapter.serialNumber.empty() ? "USB port " + adapter.usbPort
                                                      : "serial " + adapter.serialNumber) == std::string::npos)
            Fail("the summary leaves out the maker, or the serial number or bus position", parts);
    }

    CheckSame(adapter, DescribeSerialDevice("/dev/serial/by-id/" + linkName, tree.root.string()), parts);
    return 0;
}
