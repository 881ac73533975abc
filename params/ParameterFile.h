#pragma once
// A drive's parameters in a file: JSON, read and written with nlohmann-json.
// Reading checks the whole document and gathers every fault before it gives
// anything back, so that a bad file never reaches a drive. Qt-free.
#include <cstddef>
#include <string>
#include <vector>

inline constexpr const char* kParameterFormat = "ardel-parameters";
inline constexpr int kParameterFormatVersion = 1;
// A file of every register is under 20 kB; anything beyond this is refused
// unread, so that a wrong or hostile file cannot take the memory or the time.
inline constexpr std::size_t kMaxParameterFileBytes = 1024 * 1024;

// Which registers a file holds: those the screens write, or every address.
enum class ParameterSet { Screens, All };

struct ParameterEntry {
    int address = 0;
    int value = 0;  // signed 16-bit

    bool operator==(const ParameterEntry&) const = default;
};

struct ParameterFile {
    std::string date;     // UTC, ISO 8601
    std::string program;  // program and version that wrote it
    std::string port;
    int baud = 0;
    ParameterSet set = ParameterSet::Screens;
    std::vector<ParameterEntry> registers;  // ascending address, each once
};

// The registers the screens write (System Config, Pos, Vel and Current Loop,
// Threshold setting), in ascending address order.
const std::vector<int>& ScreenWrittenRegisters();
bool IsScreenWritten(int address);

// The addresses a file of this set holds, ascending.
std::vector<int> AddressesOf(ParameterSet set);

// The entries of `file` that a drive may be given: for a file of all
// registers, the others are kept as a record and never written or compared.
std::vector<ParameterEntry> WritableEntries(const ParameterFile& file);

// The JSON text of `file`, ending with a newline.
std::string FormatParameterFile(const ParameterFile& file);

// Parses and checks `text`. On any fault returns false with one line per fault
// in `errors` ("line 3, column 7: ..." for syntax, "registers[4].value: ..."
// for content) and leaves `out` empty. The document is the whole text: after
// it only whitespace, and a NUL byte anywhere is a fault at its offset. Never
// throws; the time taken grows with the length of `text`, which is refused
// beyond kMaxParameterFileBytes.
bool ParseParameterFile(const std::string& text, ParameterFile& out, std::vector<std::string>& errors);

// The file at `path`, read and checked; errors name the path. A file larger
// than kMaxParameterFileBytes is refused by its size, or after reading one
// byte more than that where it has no size (a device). What would wait for
// another program is refused without waiting: a named pipe or a socket
// unopened, a device with nothing to read at once. A file whose size or
// modification time changed while it was read, or that another file replaced
// under its name, is refused ("changed while it was read").
bool LoadParameterFile(const std::string& path, ParameterFile& out, std::vector<std::string>& errors);

// The first `shown` of `faults`, then a line "and N more" for the rest.
std::vector<std::string> FirstFaults(const std::vector<std::string>& faults, std::size_t shown);

// Writes `file` to `path`. Without `overwrite` an existing file is left alone
// (an error); with it the file is replaced whole, never half-written. Where
// `path` is a symbolic link, the file it leads to is written and the link stays.
// A file replaced keeps its permissions; a new one gets 0666 less the umask.
// The text goes first to "<target>.saving-XXXXXX" beside the target; those a
// killed save left behind are removed by the next save of the same target.
bool SaveParameterFile(const std::string& path, const ParameterFile& file, bool overwrite, std::string& error);

// Whether SaveParameterFile could create `path` (it does not exist yet, or
// `overwrite`, and its folder can be written); checked before a drive is read,
// with the error text the save would give.
bool CanSaveParameterFile(const std::string& path, bool overwrite, std::string& error);

// The current time as the files carry it.
std::string ParameterFileDate();
