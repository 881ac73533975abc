// Fuzz target for the settings file ardel-servo remembers between runs. The
// input is taken as the file's text, or (first byte odd) as pairs of bytes
// that each pick one of the keys the program reads and a value for it (in
// range, beside it, of another type, an escaped variant, or raw bytes from
// the input), so that random input reaches the range checks. Whatever the
// file holds: loading it throws nothing, every value is one the program can
// use (as on a first start where the file's is not), and what was loaded,
// saved to a new file, loads back the same.
//
// The program loads its settings with its QApplication running; one is made
// here too (offscreen), so that a value naming a Gui type is read as there.
#include "app/AppSettings.h"
#include "monitor/MonitorSettings.h"
#include "monitor/SignalCatalog.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const kKeys[] = {
    "link/port",          "link/baud",           "link/timeoutMs",      "monitor/CN1\\signal", "monitor/CN1\\colour",
    "monitor/CN1\\width", "monitor/CN2\\signal", "monitor/CN3\\colour", "monitor/CN4\\width",  "monitor/windowMs",
    "monitor/sampleMs",   "window/geometry",     "monitor/CN5\\width",  "link/Baud",           "General/baud",
};

const char* const kValues[] = {"57600",
                               "9600",
                               "115200",
                               "56000",
                               "4800",
                               "0",
                               "1",
                               "-1",
                               "5",
                               "6",
                               "100",
                               "60000",
                               "60001",
                               "1000",
                               "10000",
                               "1500",
                               "150",
                               "500",
                               "2147483647",
                               "2147483648",
                               "0x10",
                               " 57600",
                               "57600 ",
                               "1e3",
                               "#ff0000",
                               "#FF00ff",
                               "#12345",
                               "#123",
                               "#112233445566",
                               "red",
                               "transparent",
                               "Pos Cmd",
                               "pos cmd",
                               "Test data2",
                               "None",
                               "\"Real Vel\"",
                               "@ByteArray(abc)",
                               "@ByteArray()",
                               "@ByteArray(",
                               "@Invalid()",
                               "@Size(1 2)",
                               "@Rect(1 2 3 4)",
                               "@Point(1 2)",
                               "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)",
                               "@Variant(\\0\\0\\0\\n\\0\\0\\0\\0\\x2\\0a)",
                               "@Variant(",
                               "@@57600",
                               "\"57600\"",
                               "a, b",
                               "57600, 9600",
                               "\\",
                               "\\x41",
                               "\\0",
                               "\"",
                               "=",
                               "[",
                               ";comment",
                               "/dev/ttyUSB0",
                               "\"/dev/serial/by-id/usb-X_Y-if00-port0\""};

[[noreturn]] void Fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "settings file: %s\n%.2000s\n", what, text.c_str());
    std::abort();
}

// The file as the input chooses it: each pair of bytes a key and its value,
// under its [group] as QSettings writes it; a value byte from 0xF0 takes the
// next bytes of the input, up to a newline, as it is.
std::string Chosen(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const std::string key = kKeys[data[i] % std::size(kKeys)];
        const size_t slash = key.find('/');
        text += "[" + key.substr(0, slash) + "]\n" + key.substr(slash + 1) + "=";
        if (data[i + 1] >= 0xF0) {
            size_t j = i + 2;
            for (; j < size && data[j] != '\n'; ++j)
                text += static_cast<char>(data[j]);
            i = j - 1;
        } else {
            text += kValues[data[i + 1] % std::size(kValues)];
        }
        text += "\n";
    }
    return text;
}

struct Workspace {
    fs::path dir;
    std::string loaded;  // the file under test
    std::string saved;   // what was loaded from it, saved again
    long generation = 0;
    std::unique_ptr<QApplication> app;

    Workspace()
    {
        char tmpl[] = "/tmp/ardel-fuzz-settings-XXXXXX";
        if (!mkdtemp(tmpl)) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir = tmpl;
        loaded = (dir / "loaded.conf").string();
        saved = (dir / "saved.conf").string();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ardel-servo";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    ~Workspace()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // QSettings keeps a file it has read and reads it again only when its
    // size or time changed: each file written here gets a time of its own.
    void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ++generation;
        const timespec times[2] = {{1'700'000'000 + generation, 0}, {1'700'000'000 + generation, 0}};
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
            std::perror("utimensat");
            std::abort();
        }
    }
};

Workspace& Work()
{
    static Workspace work;
    return work;
}

template <class List>
bool Listed(const List& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void CheckUsable(const AppSettings& a, const std::string& text)
{
    if (!Listed(kBaudRates, a.baud))
        Fail("a baud rate the drive does not support", text);
    if (a.timeoutMs < 1 || a.timeoutMs > 60000)
        Fail("an answer time-out outside 1 to 60000 ms", text);
    for (const ChannelSettings& ch : a.channels) {
        if (ch.signal < 0 || ch.signal >= kSignalCount)
            Fail("a channel signal outside the list", text);
        if (ch.width < 1 || ch.width > 5)
            Fail("a channel width outside 1 to 5", text);
        if (ch.colour > 0xFFFFFFu)
            Fail("a channel colour with bits beyond red, green and blue", text);
    }
    if (!Listed(monitor::kWindowMs, a.windowMs))
        Fail("a \"Monitor:\" time the box does not offer", text);
    if (!Listed(monitor::kSamplePeriodMs, a.samplePeriodMs))
        Fail("a \"Sample:\" period the box does not offer", text);
}

bool Same(const AppSettings& a, const AppSettings& b)
{
    if (a.port != b.port || a.baud != b.baud || a.timeoutMs != b.timeoutMs || a.windowMs != b.windowMs ||
        a.samplePeriodMs != b.samplePeriodMs || a.geometry != b.geometry)
        return false;
    for (size_t c = 0; c < a.channels.size(); ++c)
        if (a.channels[c].signal != b.channels[c].signal || a.channels[c].colour != b.channels[c].colour ||
            a.channels[c].width != b.channels[c].width)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Workspace& work = Work();
    const std::string text =
        size > 0 && (data[0] & 1) ? Chosen(data, size) : std::string(reinterpret_cast<const char*>(data), size);
    work.Write(work.loaded, text);
    AppSettings loaded;
    try {
        loaded = CSettingsStore(QString::fromStdString(work.loaded)).Load();
    } catch (...) {
        Fail("an exception escaped", text);
    }
    CheckUsable(loaded, text);

    work.Write(work.saved, "");
    CSettingsStore(QString::fromStdString(work.saved)).Save(loaded);
    const AppSettings again = CSettingsStore(QString::fromStdString(work.saved)).Load();
    if (!Same(loaded, again))
        Fail("settings loaded from the file, saved and loaded again, differ", text);
    return 0;
}
