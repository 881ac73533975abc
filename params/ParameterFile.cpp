/*
 * Turns a drive's parameter set into JSON text and back, and knows which registers the screens
 * write. Reading runs in stages: a size limit, a scan of the raw text, a parse into a document,
 * then a check of its content that gathers faults instead of stopping at the first. The result is
 * handed out only if no stage added a fault. Names and the set decide which entries are accepted,
 * and the list of screen-written registers serves both that check and the choice of entries a
 * drive may be given.
 */
#include "params/ParameterFile.h"

#include "link/DriveRegisters.h"
#include "params/ParameterFileScan.h"
#include "params/RegisterMap.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <set>

// Written with the keys in a fixed order; read into std::map objects, whose
// look-up stays logarithmic however many keys a hostile object has.
using Json = nlohmann::ordered_json;
using ReadJson = nlohmann::json;

namespace {

constexpr const char* kSetScreens = "screens";
constexpr const char* kSetAll = "all";

// Joins the groups of the five screens. Sorting comes first because std::unique drops only
// neighbouring duplicates, so a register found in two groups ends up once; the order is also what
// the binary search in IsScreenWritten relies on.
std::vector<int> BuildScreenWritten()
{
    std::vector<int> all;
    auto add = [&](const auto& group) { all.insert(all.end(), group.begin(), group.end()); };
    add(kGroupSystemConfig);
    add(kGroupPosLoop);
    add(kGroupVelLoop);
    add(kGroupCurrentLoop);
    add(kGroupThreshold);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// A whole number beyond every number type is kept as the file wrote it: as
// bytes of this subtype, which no JSON text gives (a float would show it
// rounded, -9223372036854775809 as -9.223372036854776e+18). Nothing takes
// such a value for a number, a string or a name.
constexpr std::uint64_t kNumberTextSubtype = 0x4e;

// Tells an oversized integer from a real float by its spelling: -9223372036854775809 has no point
// or exponent and counts as whole, while 2.0 and 1e3 do not.
bool IsWholeNumberText(const std::string& text)
{
    return text.find_first_of(".eE") == std::string::npos;
}

// Builds the document as the library's own parser does, except for numbers that arrive as floats.
// The library calls number_float for an integer that fits no 64-bit type as well. The base method
// is not virtual: sax_parse is a template on the handler's type, so it must be given a
// CDocumentBuilder for this one to be called.
class CDocumentBuilder : public nlohmann::detail::json_sax_dom_parser<ReadJson> {
public:
    // With false the base records a syntax error instead of throwing, which is why the caller also
    // asks is_errored().
    explicit CDocumentBuilder(ReadJson& doc) : json_sax_dom_parser(doc, false) {}

    bool number_float(number_float_t value, const string_t& text)
    {
        if (!IsWholeNumberText(text))
            return json_sax_dom_parser::number_float(value, text);
        binary_t written(std::vector<std::uint8_t>(text.begin(), text.end()), kNumberTextSubtype);
        return binary(written);
    }
};

// The text of a value for a fault message. The kept number text is tested first, because dump()
// would print a binary value as an object listing its bytes.
std::string Shown(const ReadJson& v)
{
    if (v.is_binary() && v.get_binary().has_subtype() && v.get_binary().subtype() == kNumberTextSubtype)
        return ShownFileText(std::string(v.get_binary().begin(), v.get_binary().end()), 40);
    return ShownFileText(v.dump(), 40);
}

// A whole number as the document holds it; an unsigned one above the signed
// range stays above every range it is checked against (never wraps).
bool AsInt(const ReadJson& v, long long& out)
{
    // Unsigned is asked first because is_number_integer() is true for unsigned values too. Read as
    // signed, 18446744073709551615 would become -1; here it becomes 2147483648, which fails each
    // range check in this code. Floats such as 1.0 and kept number texts return false and leave
    // `out` untouched.
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        out = u > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX + 1LL : static_cast<long long>(u);
        return true;
    }
    if (v.is_number_integer()) {
        out = v.get<long long>();
        return true;
    }
    return false;
}

// Checks a parsed document and fills a ParameterFile as it goes, adding one line to the caller's
// list for each fault. The output may be partly filled when faults were found, so it counts only
// if the list did not grow.
class CChecker {
public:
    explicit CChecker(std::vector<std::string>& errors) : m_errors(errors) {}

    void Fault(const std::string& where, const std::string& what) { m_errors.push_back(where + ": " + what); }

    void Check(const ReadJson& doc, ParameterFile& out)
    {
        if (!doc.is_object()) {
            Fault("document", "is not a JSON object");
            return;
        }
        static const std::set<std::string> known = {"format", "version", "date", "program",
                                                    "port",   "baud",    "set",  "registers"};
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (!known.count(it.key()))
                Fault(ShownFileText(it.key()), "unknown key");

        const auto format = doc.find("format");
        if (format == doc.end())
            Fault("format", std::string("missing (expected \"") + kParameterFormat + "\")");
        else if (!format->is_string() || format->get<std::string>() != kParameterFormat)
            Fault("format", "unknown format " + Shown(*format) + " (expected \"" + kParameterFormat + "\")");

        const auto version = doc.find("version");
        long long v = 0;
        if (version == doc.end())
            Fault("version", "missing (expected " + std::to_string(kParameterFormatVersion) + ")");
        else if (!AsInt(*version, v) || v != kParameterFormatVersion)
            Fault("version", "unknown version " + Shown(*version) + " (this program reads version " +
                                 std::to_string(kParameterFormatVersion) + ")");

        // These three are optional: a missing key gives an empty string without a fault, and only
        // a value of another type is reported.
        out.date = OptionalString(doc, "date");
        out.program = OptionalString(doc, "program");
        out.port = OptionalString(doc, "port");
        if (const auto baud = doc.find("baud"); baud != doc.end()) {
            long long b = 0;
            if (!AsInt(*baud, b) || b < 0 || b > 4000000)
                Fault("baud", "not a baud rate: " + Shown(*baud));
            else
                out.baud = static_cast<int>(b);
        }

        // Must be read before the registers, since CheckEntry looks at out.set. With a missing or
        // unknown set the default, Screens, stays in force, so the entries are then held to the
        // stricter rule.
        const auto set = doc.find("set");
        if (set == doc.end())
            Fault("set", std::string("missing (\"") + kSetScreens + "\" or \"" + kSetAll + "\")");
        else if (*set == kSetScreens)
            out.set = ParameterSet::Screens;
        else if (*set == kSetAll)
            out.set = ParameterSet::All;
        else
            Fault("set", "unknown set " + Shown(*set) + " (\"" + kSetScreens + "\" or \"" + kSetAll + "\")");

        const auto regs = doc.find("registers");
        if (regs == doc.end()) {
            Fault("registers", "missing");
            return;
        }
        if (!regs->is_array()) {
            Fault("registers", "is not a list");
            return;
        }
        // For each address, the list index of the first entry that named it, or -1. It is indexed
        // by the address itself, so CheckEntry touches it only after the address has passed its
        // range check.
        std::vector<int> firstAt(kRegisterCount, -1);
        for (size_t i = 0; i < regs->size(); ++i)
            CheckEntry((*regs)[i], static_cast<int>(i), out, firstAt);
        // The file may list registers in another order; sorting here gives the ascending order
        // that ParameterFile promises.
        std::sort(out.registers.begin(), out.registers.end(),
                  [](const ParameterEntry& a, const ParameterEntry& b) { return a.address < b.address; });
    }

private:
    std::string OptionalString(const ReadJson& doc, const char* key)
    {
        const auto it = doc.find(key);
        if (it == doc.end())
            return {};
        if (!it->is_string()) {
            Fault(key, "is not a string");
            return {};
        }
        return it->get<std::string>();
    }

    // Checks one entry and goes on after a fault, so that a wrong name and a wrong value in the
    // same entry are both reported. `ok` remembers whether anything was wrong, and only a
    // faultless entry is stored. An unknown key is reported without clearing `ok`, but that fault
    // still makes the whole parse fail.
    void CheckEntry(const ReadJson& e, int index, ParameterFile& out, std::vector<int>& firstAt)
    {
        std::string where = "registers[" + std::to_string(index) + "]";
        if (!e.is_object()) {
            Fault(where, "is not an object with address, name and value");
            return;
        }
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "address" && it.key() != "name" && it.key() != "value")
                Fault(where + "." + ShownFileText(it.key()), "unknown key");

        bool ok = true;
        // Stays -1 unless the address is valid, which skips the checks that need one while the
        // value is still checked.
        int address = -1;
        const auto a = e.find("address");
        long long n = 0;
        if (a == e.end()) {
            Fault(where + ".address", "missing");
            // Clamping comes before the narrowing to int, which could otherwise wrap into the
            // register range: -4294967291 would turn into 5, but is clamped to -1 and refused.
            ok = false;
        } else if (!AsInt(*a, n) || !IsRegisterAddress(static_cast<int>(std::clamp(n, -1LL, 100000LL)))) {
            Fault(where + ".address",
                  Shown(*a) + " is outside " + std::to_string(kRegFirst) + " to " + std::to_string(kRegLast));
            ok = false;
        } else {
            address = static_cast<int>(n);
            where += " (address " + std::to_string(address) + ")";
        }

        if (address >= 0) {
            // A name of null is what a program writes for a register its table
            // does not name: a file written before the register got its name
            // holds it so. A name this program does not know is a newer
            // program's register; a name other than this program's is another
            // register.
            const char* expected = RegisterNameOf(address);
            const auto name = e.find("name");
            const bool unnamed = name != e.end() && name->is_null();
            // For a named register, null or the exact name passes, and a missing key is a fault.
            // For an unnamed one, null or a missing key passes; a string and a value of another
            // type are faults with different messages.
            if (expected) {
                if (!unnamed && (name == e.end() || !name->is_string() || name->get<std::string>() != expected)) {
                    Fault(where + ".name",
                          (name == e.end() ? std::string("missing") : Shown(*name) + " does not match") +
                              " (register " + std::to_string(address) + " is \"" + expected + "\")");
                    ok = false;
                }
            } else if (name != e.end() && name->is_string()) {
                Fault(where, "register " + std::to_string(address) + " " + Shown(*name) +
                                 " is not known to this program (a file of a newer program?)");
                ok = false;
            } else if (name != e.end() && !unnamed) {
                Fault(where + ".name",
                      Shown(*name) + " does not match (register " + std::to_string(address) + " has no name: null)");
                ok = false;
            }
            if (out.set == ParameterSet::Screens && !IsScreenWritten(address)) {
                Fault(where, "register " + std::to_string(address) +
                                 " is not one the screens write (only a file of set \"all\" may hold it)");
                ok = false;
            }
            // The first entry is recorded even if it has other faults, and later ones do not
            // replace it: if entries 2, 5 and 7 share an address, 5 and 7 both point to
            // registers[2].
            if (firstAt[static_cast<size_t>(address)] >= 0) {
                Fault(where, "duplicate of registers[" + std::to_string(firstAt[static_cast<size_t>(address)]) + "]");
                ok = false;
            } else {
                firstAt[static_cast<size_t>(address)] = index;
            }
        }

        int value = 0;
        const auto val = e.find("value");
        // The range is signed 16-bit, so 65535 is refused rather than taken as -1. A value written
        // as 3.0 is refused too, because AsInt accepts no floats.
        if (val == e.end()) {
            Fault(where + ".value", "missing");
            ok = false;
        } else if (!AsInt(*val, n) || n < INT16_MIN || n > INT16_MAX) {
            Fault(where + ".value", Shown(*val) + " is not an integer from -32768 to 32767");
            ok = false;
        } else {
            value = static_cast<int>(n);
        }
        if (ok)
            out.registers.push_back({address, value});
    }

    std::vector<std::string>& m_errors;
};

}  // namespace

// Built at the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<int>& ScreenWrittenRegisters()
{
    static const std::vector<int> all = BuildScreenWritten();
    return all;
}

bool IsScreenWritten(int address)
{
    const auto& all = ScreenWrittenRegisters();
    return std::binary_search(all.begin(), all.end(), address);
}

std::vector<int> AddressesOf(ParameterSet set)
{
    if (set == ParameterSet::Screens)
        return ScreenWrittenRegisters();
    std::vector<int> all;
    for (int a = kRegFirst; a <= kRegLast; ++a)
        all.push_back(a);
    return all;
}

// Keeps the file's order. A parsed file of set Screens passes through whole, since CheckEntry has
// already refused its other addresses; the filter matters for set All.
std::vector<ParameterEntry> WritableEntries(const ParameterFile& file)
{
    std::vector<ParameterEntry> out;
    for (const ParameterEntry& e : file.registers)
        if (IsScreenWritten(e.address))
            out.push_back(e);
    return out;
}

// Keys appear in the order they are assigned here, because ordered_json keeps insertion order. The
// strings must be valid UTF-8, or dump() throws.
std::string FormatParameterFile(const ParameterFile& file)
{
    Json doc;
    doc["format"] = kParameterFormat;
    doc["version"] = kParameterFormatVersion;
    doc["date"] = file.date;
    doc["program"] = file.program;
    doc["port"] = file.port;
    doc["baud"] = file.baud;
    doc["set"] = file.set == ParameterSet::All ? kSetAll : kSetScreens;
    Json regs = Json::array();
    for (const ParameterEntry& e : file.registers) {
        Json r;
        r["address"] = e.address;
        // A register without a name is written with null, which CheckEntry accepts, also once the
        // register has been given a name.
        if (const char* name = RegisterNameOf(e.address))
            r["name"] = name;
        else
            r["name"] = nullptr;
        r["value"] = e.value;
        regs.push_back(std::move(r));
    }
    doc["registers"] = std::move(regs);
    return doc.dump(2) + "\n";
}

bool ParseParameterFile(const std::string& text, ParameterFile& out, std::vector<std::string>& errors)
{
    out = ParameterFile{};
    // Faults are appended to whatever the caller's list already holds, so success is judged by
    // growth, not by the list being empty.
    const size_t before = errors.size();
    if (text.size() > kMaxParameterFileBytes) {
        errors.push_back(ParameterFileTooLargeText());
        return false;
    }
    try {
        // Runs on the raw text before a document is built; if it refuses, `out` is still the empty
        // file set above.
        if (!ScanParameterText(text, errors))
            return false;
        ReadJson doc;
        CDocumentBuilder builder(doc);
        // The library stops at the first syntax error, and also refuses anything but whitespace
        // after the document.
        if (!ReadJson::sax_parse(text, &builder) || builder.is_errored()) {
            errors.push_back("not a JSON document");
            return false;
        }
        CChecker(errors).Check(doc, out);
    } catch (const std::exception& e) {
        // An exception becomes one more fault, so the count below rejects the file and the
        // function itself returns normally.
        errors.push_back(std::string("cannot be read: ") + e.what());
    }
    if (errors.size() != before) {
        // Drops what the checker had already filled in, so a caller cannot pick up the good
        // entries of a bad file.
        out = ParameterFile{};
        return false;
    }
    return true;
}

// With 12 faults and `shown` 10 the result has 11 lines, the last being "and 2 more"; with exactly
// 10 faults the list comes back unchanged.
std::vector<std::string> FirstFaults(const std::vector<std::string>& faults, size_t shown)
{
    if (faults.size() <= shown)
        return faults;
    std::vector<std::string> first(faults.begin(), faults.begin() + static_cast<std::ptrdiff_t>(shown));
    first.push_back("and " + std::to_string(faults.size() - shown) + " more");
    return first;
}

std::string ParameterFileDate()
{
    std::time_t now = std::time(nullptr);
    // gmtime_r fills this local struct instead of the static one gmtime shares between callers.
    // The text takes 20 characters for a four-digit year, which fits the buffer with its
    // terminator.
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}
