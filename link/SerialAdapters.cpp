/*
 * Builds the description of a serial device in passes. The device path is reduced to its tty name,
 * which leads to the by-id link in /dev and, through sysfs, to the USB device directory whose
 * attributes fill the fields. A second pass looks up names for devices that lack strings; for a
 * list, a third marks twins by comparing what the first one filled in. An absent file or link
 * leaves its field empty instead of failing, and the two text functions choose their wording by
 * which fields are empty.
 */
#include "link/SerialAdapters.h"

#include "link/UsbIds.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char kByIdDir[] = "/dev/serial/by-id";

// `absolute` below `root`.
fs::path Under(const std::string& root, const std::string& absolute)
{
    // The leading slash has to go, because joining an absolute path would replace the root:
    // "/tmp/t" with "/sys/devices" gives "/tmp/t/sys/devices".
    return fs::path(root) / fs::path(absolute).relative_path();
}

// The first line of a sysfs attribute, without its line end and trailing blanks.
std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

// The tty name a device path stands for: its own name, or the target of a
// /dev/serial/by-id link (udev makes them relative: "../../ttyUSB0").
std::string TtyName(const std::string& devicePath, const std::string& root)
{
    std::error_code ec;
    const fs::path entry = Under(root, devicePath);
    if (fs::is_symlink(entry, ec)) {
        const fs::path target = fs::read_symlink(entry, ec);
        if (!ec)
            return target.filename().string();
    }
    return fs::path(devicePath).filename().string();
}

// The USB device a tty hangs from: the nearest directory above its sysfs
// device that carries idVendor (the interface and the usb-serial port lie
// between). Empty when there is none below sys/devices.
fs::path UsbDeviceDir(const std::string& ttyName, const std::string& root)
{
    std::error_code ec;
    // Resolved like the device path below, so that the comparison with it holds when the root
    // itself contains links.
    const fs::path top = fs::weakly_canonical(Under(root, "/sys/devices"), ec);
    // Resolving the link turns the class entry into its real place in the device tree, where the
    // parents are the hardware above it. A tty without a device link fails here and counts as not
    // USB.
    fs::path dir = fs::canonical(Under(root, "/sys/class/tty") / ttyName / "device", ec);
    if (ec)
        return {};
    // For ttyUSB0 on port 1-2 the walk can go from "ttyUSB0" over "1-2:1.0" to "1-2", which
    // carries idVendor. The depth limit and the stop at the top end the search for a device that
    // is on no USB bus.
    for (int depth = 0; depth < 8 && dir.has_relative_path() && dir != top; ++depth) {
        if (fs::exists(dir / "idVendor", ec))
            return dir;
        dir = dir.parent_path();
    }
    return {};
}

std::string ByIdPath(const std::string& ttyName, const std::string& root)
{
    std::error_code ec;
    fs::directory_iterator it(Under(root, kByIdDir), ec);
    std::vector<std::string> names;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Kept apart from the loop's own error code, so that an entry that cannot be read as a
        // link is skipped without ending the listing.
        std::error_code linkEc;
        const fs::path target = fs::read_symlink(it->path(), linkEc);
        if (!linkEc && target.filename() == ttyName)
            names.push_back(it->path().filename().string());
    }
    if (names.empty())
        return {};
    // Two links to one device: either names it; take a fixed one.
    return std::string(kByIdDir) + "/" + *std::min_element(names.begin(), names.end());
}

// What sysfs and /dev tell of the device, without the database's names.
SerialAdapter ReadSerialDevice(const std::string& devicePath, const std::string& root)
{
    SerialAdapter adapter;
    adapter.path = devicePath;
    const std::string name = TtyName(devicePath, root);
    if (name.empty())
        return adapter;
    adapter.byIdPath = ByIdPath(name, root);
    const fs::path usb = UsbDeviceDir(name, root);
    if (usb.empty())
        return adapter;
    const std::string vendor = ReadAttribute(usb / "idVendor");
    const std::string product = ReadAttribute(usb / "idProduct");
    // IsUsb goes by this field, so without a vendor id the device is treated as not USB by the
    // lookup, the twin check and the summary.
    if (!vendor.empty())
        adapter.usbId = vendor + ":" + product;
    adapter.product = ReadAttribute(usb / "product");
    adapter.manufacturer = ReadAttribute(usb / "manufacturer");
    adapter.serialNumber = ReadAttribute(usb / "serial");
    // The kernel names the directory of a USB device after its bus position, such as "1-2.3".
    adapter.usbPort = usb.filename().string();
    return adapter;
}

bool LacksStrings(const SerialAdapter& adapter)
{
    return adapter.IsUsb() && (adapter.product.empty() || adapter.manufacturer.empty());
}

void AddKnownNames(std::vector<SerialAdapter>& adapters, const std::string& root)
{
    // A set, so that several adapters of one model ask for their id once.
    std::set<std::string> ids;
    for (const SerialAdapter& adapter : adapters)
        if (LacksStrings(adapter))
            ids.insert(adapter.usbId);
    const std::map<std::string, UsbIdNames> names = LookUpUsbIds(ids, root);
    for (SerialAdapter& adapter : adapters) {
        const auto it = names.find(adapter.usbId);
        // The second test matters when two adapters share an id and only one lacks strings: the id
        // was looked up for that one, and the other keeps its known names empty.
        if (it == names.end() || !LacksStrings(adapter))
            continue;
        adapter.knownVendor = it->second.vendor;
        adapter.knownProduct = it->second.product;
    }
}

void MarkTwins(std::vector<SerialAdapter>& adapters)
{
    // Each ordered pair is compared, so both twins get the mark. The differing bus position keeps
    // a device from matching itself, or its second entry when it is listed by tty name and by
    // link.
    for (SerialAdapter& a : adapters)
        for (const SerialAdapter& b : adapters)
            if (a.IsUsb() && !a.serialNumber.empty() && a.usbId == b.usbId && a.serialNumber == b.serialNumber &&
                a.usbPort != b.usbPort)
                a.sharesSerial = true;
}

}  // namespace

SerialAdapter DescribeSerialDevice(const std::string& devicePath, const std::string& root)
{
    // A list of one lets the lookup be shared. Twins are not marked, as there is nothing to
    // compare with, so sharesSerial stays false.
    std::vector<SerialAdapter> one{ReadSerialDevice(devicePath, root)};
    AddKnownNames(one, root);
    return one.front();
}

std::vector<SerialAdapter> DescribeSerialDevices(const std::vector<std::string>& devicePaths, const std::string& root)
{
    std::vector<SerialAdapter> adapters;
    adapters.reserve(devicePaths.size());
    for (const std::string& path : devicePaths)
        adapters.push_back(ReadSerialDevice(path, root));
    AddKnownNames(adapters, root);
    MarkTwins(adapters);
    return adapters;
}

std::vector<SerialAdapter> ListSerialAdapters(const std::string& root, const SerialProbe& probe)
{
    return DescribeSerialDevices(EnumSystemSerialPorts(Under(root, "/sys/class/tty").string(), probe), root);
}

std::string AdapterSummary(const SerialAdapter& adapter)
{
    if (!adapter.IsUsb())
        return {};
    // The device's own string wins over the database's name; with neither, the id is shown, as in
    // "USB device 0403:6001".
    std::string what = !adapter.product.empty()        ? adapter.product
                       : !adapter.knownProduct.empty() ? adapter.knownProduct
                                                       : "USB device " + adapter.usbId;
    std::vector<std::string> details;
    if (!adapter.manufacturer.empty())
        details.push_back(adapter.manufacturer);
    else if (!adapter.knownVendor.empty())
        details.push_back(adapter.knownVendor);
    if (!adapter.serialNumber.empty())
        details.push_back("serial " + adapter.serialNumber);
    else if (!adapter.usbPort.empty())
        details.push_back("USB port " + adapter.usbPort);
    if (details.empty())
        return what;
    what += " (";
    for (size_t i = 0; i < details.size(); ++i)
        what += (i ? ", " : "") + details[i];
    return what + ")";
}

std::string AdapterStableName(const SerialAdapter& adapter, const std::string& shownPath)
{
    // From here on an empty name means either that there is no link or that the caller shows it
    // already. A twin in either case still gets its bus position.
    std::string byId = adapter.byIdPath == shownPath ? std::string() : adapter.byIdPath;
    if (!adapter.sharesSerial || adapter.usbPort.empty())
        return byId;
    const std::string where = "usb " + adapter.usbPort;
    return byId.empty() ? where : byId + " (" + where + ")";
}
