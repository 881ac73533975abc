// Fuzz target for the parameter-file reader. The input is taken as the text
// of a file, or (first byte odd) as edits to a good file: tokens that stress
// numbers, nesting and keys spliced in at chosen places, so that random input
// reaches the checks behind the syntax. Whatever comes in: nothing escapes as
// an exception, a refused file gives faults and no registers, and a file
// accepted holds only registers in range and reads back the same once written.
// The seed files in corpus/ParameterFile (a good file of each set and a few
// that are nearly good) begin with a newline, so that they are read as files.
#include "link/DriveRegisters.h"
#include "params/ParameterFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "parameter file: %s\n%.2000s\n", what, text.c_str());
    std::abort();
}

const char* const kTokens[] = {
    "18446744073709551615",
    "18446744073709551616",
    "-9223372036854775809",
    "1e400",
    "-1e400",
    "1e-400",
    "65535",
    "-32769",
    "32767",
    "-32768",
    "0",
    "-0",
    "1.0",
    "1e2",
    "0x40",
    "010",
    "null",
    "true",
    "\"64\"",
    "[[[[[[[[[[",
    "]]]]",
    "{",
    "}",
    ",",
    ":",
    "\"value\": 1,",
    "\"address\": 64,",
    "\"name\": null,",
    "{\"address\": 64, \"name\": \"Pp\", \"value\": 7},",
    "\"set\": \"all\",",
    "\"\\u0000\"",
    "\"\\ud800\"",
};

std::string GoodFile(uint8_t seed)
{
    ParameterFile f;
    f.set = seed % 8 == 0 ? ParameterSet::All : ParameterSet::Screens;  // all 165 registers now and then
    f.baud = kDefaultBaud;
    f.date = "2026-12-21T00:00:00Z";
    int v = seed * 257 - 32768;
    for (int a : AddressesOf(f.set)) {
        f.registers.push_back({a, static_cast<int16_t>(v)});
        v += 4099;
    }
    return FormatParameterFile(f);
}

std::string Edited(const uint8_t* data, size_t size)
{
    std::string text = GoodFile(size > 1 ? data[1] : 0);
    // A few edits at most, so that some files stay good enough to be accepted.
    const size_t edits = size > 2 ? data[2] % 4 : 0;
    for (size_t i = 3; i + 1 < size && i < 3 + 2 * edits; i += 2) {
        const size_t at = static_cast<size_t>(data[i]) * text.size() / 256;
        const uint8_t op = data[i + 1];
        const std::string token = kTokens[op % std::size(kTokens)];
        if (op & 0x80) {
            // Replace the number or word that starts here.
            size_t end = at;
            while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != '\n')
                ++end;
            text.replace(at, end - at, token);
        } else {
            text.insert(at, token);
        }
    }
    return text;
}

void CheckAccepted(const ParameterFile& file, const std::string& text)
{
    int previous = -1;
    for (const ParameterEntry& e : file.registers) {
        if (!IsRegisterAddress(e.address) || e.address <= previous)
            Fail("an accepted register outside 0 to 164 or out of order", text);
        if (e.value < INT16_MIN || e.value > INT16_MAX)
            Fail("an accepted value outside the 16-bit range", text);
        if (file.set == ParameterSet::Screens && !IsScreenWritten(e.address))
            Fail("a screens file accepted with a register no screen writes", text);
        previous = e.address;
    }
    const std::string again = FormatParameterFile(file);
    ParameterFile back;
    std::vector<std::string> errors;
    if (!ParseParameterFile(again, back, errors))
        Fail("an accepted file, written back, is refused", again);
    if (back.registers != file.registers || back.set != file.set || back.baud != file.baud || back.date != file.date ||
        back.program != file.program || back.port != file.port)
        Fail("an accepted file does not read back the same", again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text =
        size > 0 && (data[0] & 1) ? Edited(data, size) : std::string(reinterpret_cast<const char*>(data), size);
    ParameterFile file;
    std::vector<std::string> errors;
    bool accepted = false;
    try {
        accepted = ParseParameterFile(text, file, errors);
    } catch (...) {
        Fail("an exception escaped", text);
    }
    if (!accepted && (errors.empty() || !file.registers.empty()))
        Fail("a refused file without a fault, or with registers", text);
    if (accepted) {
        if (!errors.empty())
            Fail("an accepted file with faults", text);
        CheckAccepted(file, text);
    }
    return 0;
}
