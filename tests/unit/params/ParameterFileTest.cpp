/*
 * Tests parameter files from text to disk: what is written reads back the same, bad input is
 * refused with a fault naming its place, and saving or loading leaves the folder as expected. The
 * text tests build small JSON documents from Entry and Document and hand them to
 * ParseParameterFile, which fills a ParameterFile or a list of faults. The disk tests share a
 * fixture that gives each test its own temporary folder, where leftovers show up in a listing of
 * names. Tests that need a file size limit, a changed signal or another user do the save in a
 * forked child, so that the test process keeps its own settings. Two tests compare the running
 * count of allocated bytes before and after a load to show how much of the input was held.
 */
#include "params/ParameterFile.h"

#include "FifoFeeder.h"
#include "link/DriveRegisters.h"
#include "params/ParameterFileRead.h"
#include "params/ParameterFileScan.h"
#include "params/RegisterMap.h"
#include "support/CaseNames.h"
#include "tests/support/CountingNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A complete file of the screens set, used wherever a test needs one that the parser accepts. It
// holds an entry for each register the screens write, in the order ScreenWrittenRegisters gives.
ParameterFile ScreensFile()
{
    ParameterFile f;
    f.date = "2026-01-02T03:04:05Z";
    f.program = "test 1";
    f.port = "/dev/ttyUSB0";
    f.baud = kDefaultBaud;
    // Values start at the lowest a register may hold and rise by 2113, so neighbours differ:
    // -32768, -30655, -28542 and so on. A value that ended up at the wrong address would therefore
    // show in a comparison.
    int v = -32768;
    for (int a : ScreenWrittenRegisters()) {
        f.registers.push_back({a, v});
        v += 2113;
    }
    // The last entry is set to the highest value, so that both ends of the range go through each
    // round trip.
    f.registers.back().value = 32767;
    return f;
}

// One register entry, for the hand-made documents of the fault table.
std::string Entry(const std::string& address, const std::string& name, const std::string& value)
{
    // The three parts go in exactly as given. A caller puts the quotes around a text itself, which
    // lets a case place null, a number, a fraction or a list where a name or value belongs.
    return "{\"address\": " + address + ", \"name\": " + name + ", \"value\": " + value + "}";
}

// Wraps register entries in the keys a parameter file must have. `head` goes in before the
// register list and has to end with its own comma, as in ` "comment": 1,`. An empty `registers`
// gives an empty list.
std::string Document(const std::string& registers, const std::string& head = "")
{
    return "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"screens\"," + head + "\n\"registers\": [" +
           registers + "]}";
}

// Ties the list of registers the screens write to the groups it is made from, since saving a
// screens file and picking the writable entries of a full file both depend on it.
TEST(ParameterFile, TheScreensSetIsTheFiveWrittenGroups)
{
    const std::vector<int>& all = ScreenWrittenRegisters();
    // The sizes add up only if no group is left out and no address is merged with another. A
    // register added to one of these groups needs no change here.
    EXPECT_EQ(all.size(), kGroupSystemConfig.size() + kGroupPosLoop.size() + kGroupVelLoop.size() +
                              kGroupCurrentLoop.size() + kGroupThreshold.size());
    // The order matters to callers: entries are given back ascending by address, and the tests
    // compare them with lists built in this order.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // A screens file gives each register by address and name, so each one here needs a name in the
    // register map.
    for (int a : all)
        EXPECT_NE(RegisterNameOf(a), nullptr) << a;
    EXPECT_TRUE(IsScreenWritten(kRegPp));
    EXPECT_TRUE(IsScreenWritten(kRegServoFlags));
    // Addresses outside the five groups, among them both ends of the address range, must not count
    // as written by a screen.
    for (int a : {kRegLinkCheck, kRegRunStatus, kRegPosCmdFirst, kRegTestData2, 0, kRegLast})
        EXPECT_FALSE(IsScreenWritten(a)) << a;
    EXPECT_EQ(AddressesOf(ParameterSet::All).size(), static_cast<size_t>(kRegisterCount));
}

// Goes through the text form and back, then compares field by field. The registers are compared as
// a whole list, so order and number of entries count as well as the values.
TEST(ParameterFile, WhatIsWrittenReadsBackTheSame)
{
    const ParameterFile f = ScreensFile();
    const std::string text = FormatParameterFile(f);
    ParameterFile back;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseParameterFile(text, back, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(back.registers, f.registers);
    EXPECT_EQ(back.date, f.date);
    EXPECT_EQ(back.program, f.program);
    EXPECT_EQ(back.port, f.port);
    EXPECT_EQ(back.baud, f.baud);
    EXPECT_EQ(back.set, ParameterSet::Screens);
    // Each register carries its name from the register map.
    EXPECT_NE(text.find("\"name\": \"Pos Filtter\""), std::string::npos);
    EXPECT_NE(text.find("\"format\": \"ardel-parameters\""), std::string::npos);
}

// A file of all registers is read whole, but only the part the screens write may go back to a
// drive. This checks both halves: the parser drops nothing, and WritableEntries picks out the
// rest.
TEST(ParameterFile, AFileOfAllRegistersKeepsTheOthersAsARecord)
{
    ParameterFile f;
    f.set = ParameterSet::All;
    // The value follows from the address, so it differs for each register and takes both signs:
    // address 0 gets -80, address 80 gets 0 and address 164 gets 84.
    for (int a : AddressesOf(ParameterSet::All))
        f.registers.push_back({a, a - 80});
    const std::string text = FormatParameterFile(f);
    EXPECT_NE(text.find("\"name\": null"), std::string::npos);  // addresses no screen names
    ParameterFile back;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParseParameterFile(text, back, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(back.registers, f.registers);
    // The equal count and the check of each address together show that nothing writable is lost
    // and nothing else slips in.
    const std::vector<ParameterEntry> writable = WritableEntries(back);
    ASSERT_EQ(writable.size(), ScreenWrittenRegisters().size());
    for (const ParameterEntry& e : writable)
        EXPECT_TRUE(IsScreenWritten(e.address));
}

// The order in the text carries no meaning. The parser sorts by address, so code that compares or
// writes entries can count on ascending order.
TEST(ParameterFile, EntriesMayComeInAnyOrderAndAreGivenBackAscending)
{
    ParameterFile back;
    std::vector<std::string> errors;
    // 0x40 is 64, the address used in the second document below, so the hexadecimal spelling is
    // what makes this text fail.
    ASSERT_TRUE(ParseParameterFile(Document(Entry("97", "\"Ci\"", "5") + "," + Entry("0x40", "\"Pp\"", "1")), back,
                                   errors) == false);  // JSON has no hex numbers
    // Emptied so that a failure of the next call prints that call's fault and not the one expected
    // above.
    errors.clear();
    // Address 97 comes first in the text and 64 second; the result has to list 64 first.
    ASSERT_TRUE(
        ParseParameterFile(Document(Entry("97", "\"Ci\"", "5") + "," + Entry("64", "\"Pp\"", "-1")), back, errors));
    EXPECT_EQ(back.registers, (std::vector<ParameterEntry>{{64, -1}, {97, 5}}));
}

// One row of the fault table: a document with a single fault and a part of the message it must
// give. `what` also becomes the name of the test case, so it has to stay different from the other
// rows.
struct BadFile {
    const char* what;
    std::string text;
    std::string errorPart;
};

// The text itself may be megabytes: only its length is printed.
void PrintTo(const BadFile& c, std::ostream* os)
{
    *os << c.what << " (" << c.text.size() << " bytes) says " << ::testing::PrintToString(c.errorPart);
}

// Runs one test body over the whole table, so a new fault needs a new row and no new code.
class RejectedFiles : public ::testing::TestWithParam<BadFile> {};

// Holds the contract for a refused text: false is returned, the output holds no registers, and one
// fault yields one message. A follow-on message about the same entry would fail the count.
TEST_P(RejectedFiles, NameTheFaultAndGiveNothing)
{
    ParameterFile out;
    // Puts an entry in the output first. Without it the check for emptiness would pass even if the
    // parser left its output untouched.
    out.registers.push_back({1, 1});
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseParameterFile(GetParam().text, out, errors));
    EXPECT_TRUE(out.registers.empty());
    // The count is asserted before errors[0] is read. On failure the second message is printed, as
    // that is the one that should not be there.
    ASSERT_EQ(errors.size(), 1u) << (errors.size() > 1 ? errors[1] : "");
    EXPECT_NE(errors[0].find(GetParam().errorPart), std::string::npos) << errors[0];
}

const std::string kPp = Entry("64", "\"Pp\"", "1");

// Each row breaks one rule of an otherwise good document. The large numbers are picked so that a
// wrapping conversion would hide the fault: 65535 in 16 bits and 2^64 - 1 in 64 bits both become
// -1, a value a register may hold, and 2^64 + 1 would become version 1, the accepted one. A whole
// number written as 1e2 is refused as well, because it is read as the float 100.0. Rows with a NUL
// byte give the length explicitly, since a plain C string would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Faults, RejectedFiles,
    ::testing::Values(
        BadFile{"syntax", "{\"format\": \"ardel-parameters\",\n  \"version\": 1,\n  \"set\" \"screens\"}",
                "line 3, column"},
        BadFile{"not an object", "[1, 2]", "document: is not a JSON object"},
        BadFile{"format", "{\"format\": \"other\", \"version\": 1, \"set\": \"screens\", \"registers\": []}",
                "format: unknown format \"other\""},
        BadFile{"no format", "{\"version\": 1, \"set\": \"screens\", \"registers\": []}", "format: missing"},
        BadFile{"version",
                "{\"format\": \"ardel-parameters\", \"version\": 2, \"set\": \"screens\", \"registers\": []}",
                "version: unknown version 2"},
        BadFile{"version as text",
                "{\"format\": \"ardel-parameters\", \"version\": \"1\", \"set\": \"screens\", \"registers\": []}",
                "version: unknown version \"1\""},
        BadFile{"set", "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"some\", \"registers\": []}",
                "set: unknown set"},
        BadFile{"registers not a list",
                "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"screens\", \"registers\": 3}",
                "registers: is not a list"},
        BadFile{"unknown key", Document(kPp, " \"comment\": 1,"), "comment: unknown key"},
        BadFile{"address high", Document(kPp + "," + Entry("165", "\"Pp\"", "1")),
                "registers[1].address: 165 is outside 0 to 164"},
        BadFile{"address negative", Document(Entry("-1", "null", "1")), "registers[0].address: -1 is outside"},
        BadFile{"address huge", Document(Entry("99999999999", "null", "1")), "registers[0].address"},
        BadFile{"address fraction", Document(Entry("64.5", "\"Pp\"", "1")), "registers[0].address: 64.5"},
        BadFile{"no address", Document("{\"name\": \"Pp\", \"value\": 1}"), "registers[0].address: missing"},
        BadFile{"wrong name", Document(Entry("65", "\"Pp\"", "1")),
                "registers[0] (address 65).name: \"Pp\" does not match (register 65 is \"Pd\")"},
        BadFile{"no name", Document("{\"address\": 65, \"value\": 1}"), "registers[0] (address 65).name: missing"},
        BadFile{"value high", Document(Entry("64", "\"Pp\"", "32768")),
                "registers[0] (address 64).value: 32768 is not an integer from -32768 to 32767"},
        BadFile{"value low", Document(Entry("64", "\"Pp\"", "-32769")), "value: -32769 is not an integer"},
        BadFile{"value fraction", Document(Entry("64", "\"Pp\"", "1.5")), "value: 1.5 is not an integer"},
        BadFile{"value text", Document(Entry("64", "\"Pp\"", "\"1\"")), "value: \"1\" is not an integer"},
        BadFile{"value bool", Document(Entry("64", "\"Pp\"", "true")), "value: true is not an integer"},
        BadFile{"no value", Document("{\"address\": 64, \"name\": \"Pp\"}"), "(address 64).value: missing"},
        BadFile{"not written by a screen", Document(Entry("129", "\"Run status word\"", "1")),
                "registers[0] (address 129): register 129 is not one the screens write"},
        BadFile{"duplicate register", Document(kPp + "," + Entry("64", "\"Pp\"", "2")),
                "registers[1] (address 64): duplicate of registers[0]"},
        BadFile{"duplicate key", Document("{\"address\": 64, \"name\": \"Pp\", \"value\": 1, \"value\": 2}"),
                "registers[0].value: duplicate key"},
        BadFile{"unknown entry key", Document("{\"address\": 64, \"name\": \"Pp\", \"value\": 1, \"unit\": 2}"),
                "registers[0].unit: unknown key"},
        // Numbers are judged as the document holds them: nothing wraps, rounds or throws.
        BadFile{"value of 2^64 - 1", Document(Entry("64", "\"Pp\"", "18446744073709551615")),
                "(address 64).value: 18446744073709551615 is not an integer from -32768 to 32767"},
        BadFile{"value beyond 64 bits", Document(Entry("64", "\"Pp\"", "18446744073709551616")),
                "(address 64).value: 18446744073709551616 is not an integer from -32768 to 32767"},
        BadFile{"value below 64 bits", Document(Entry("64", "\"Pp\"", "-9223372036854775809")),
                "(address 64).value: -9223372036854775809 is not an integer from -32768 to 32767"},
        BadFile{"address below 64 bits", Document(Entry("-9223372036854775809", "null", "1")),
                "registers[0].address: -9223372036854775809 is outside 0 to 164"},
        BadFile{"baud beyond 64 bits", Document(kPp, " \"baud\": 18446744073709551616,"),
                "baud: not a baud rate: 18446744073709551616"},
        BadFile{"name a number beyond 64 bits", Document(Entry("64", "-9223372036854775809", "1")),
                "registers[0] (address 64).name: -9223372036854775809 does not match (register 64 is \"Pp\")"},
        BadFile{"set a number beyond 64 bits",
                "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": -9223372036854775809, \"registers\": []}",
                "set: unknown set -9223372036854775809"},
        BadFile{"value 65535", Document(Entry("64", "\"Pp\"", "65535")), "value: 65535 is not an integer"},
        BadFile{"whole float", Document(Entry("64", "\"Pp\"", "1e2")), "value: 100.0 is not an integer"},
        BadFile{"value overflows", Document(Entry("64", "\"Pp\"", "1e400")),
                "line 2, column 58: number overflow parsing '1e400'"},
        BadFile{"value overflows below", Document(Entry("64", "\"Pp\"", "-1e400")), "number overflow parsing '-1e400'"},
        BadFile{"baud overflows", Document(kPp, " \"baud\": 1e999,"), "number overflow parsing '1e999'"},
        BadFile{"baud of 2^64 - 1", Document(kPp, " \"baud\": 18446744073709551615,"),
                "baud: not a baud rate: 18446744073709551615"},
        BadFile{"address of 2^64 - 1", Document(Entry("18446744073709551615", "null", "1")),
                "registers[0].address: 18446744073709551615 is outside 0 to 164"},
        BadFile{"version of 2^64 + 1",
                "{\"format\": \"ardel-parameters\", \"version\": 18446744073709551617, \"set\": \"screens\", "
                "\"registers\": []}",
                "version: unknown version 18446744073709551617 (this program reads version 1)"},
        // Nesting is bounded while the text is read, and the place is named.
        BadFile{"value nested deep", Document(Entry("64", "\"Pp\"", "[[[[[[[[[[1]]]]]]]]]]")),
                "registers[0].value[0][0][0][0][0]: nested deeper than 8 levels"},
        BadFile{"brackets only", std::string(100000, '['),
                "document[0][0][0][0][0][0][0][0]: nested deeper than 8 levels"},
        // The document is the whole file: after it only whitespace, and a NUL byte is named as one.
        BadFile{
            "NUL after the document", Document(kPp) + std::string(1, '\0') + "garbage",
            "line 2, column 58: bytes after the end of the document at offset " + std::to_string(Document(kPp).size())},
        BadFile{"NUL and a second document",
                Document(kPp) + std::string(1, '\0') + Document(Entry("65", "\"Pd\"", "9")),
                "bytes after the end of the document at offset " + std::to_string(Document(kPp).size())},
        BadFile{"whitespace, then NUL", Document(kPp) + " \r\n\t" + std::string(1, '\0'),
                "line 3, column 2: bytes after the end of the document at offset " +
                    std::to_string(Document(kPp).size() + 4)},
        BadFile{"a second document", Document(kPp) + "\n" + Document(kPp),
                "line 3, column 1: bytes after the end of the document at offset " +
                    std::to_string(Document(kPp).size() + 1)},
        BadFile{"a word after the document", Document(kPp) + "  garbage",
                "bytes after the end of the document at offset " + std::to_string(Document(kPp).size() + 2)},
        BadFile{"a string after the document", Document(kPp) + " \"a b\"",
                "bytes after the end of the document at offset " + std::to_string(Document(kPp).size() + 1)},
        BadFile{"a number after a number", "5 7", "line 1, column 3: bytes after the end of the document at offset 2"},
        BadFile{"a word right after a number", "5x",
                "line 1, column 2: bytes after the end of the document at offset 1"},
        BadFile{"NUL between keys", std::string("{\"format\": \"ardel-parameters\",\0 \"version\": 1}", 45),
                "line 1, column 31: a NUL byte at offset 30"},
        BadFile{"NUL in a string", std::string("{\"format\": \"ardel\0-parameters\"}", 31),
                "line 1, column 18: a NUL byte at offset 17"},
        BadFile{"NUL in a number", Document(Entry("64", "\"Pp\"", std::string("1\0", 2) + "2")),
                "a NUL byte at offset"},
        BadFile{"NUL first", std::string(1, '\0') + Document(kPp), "line 1, column 1: a NUL byte at offset 0"},
        BadFile{"one byte over the limit",
                Document(kPp) + std::string(kMaxParameterFileBytes + 1 - Document(kPp).size(), ' '),
                "larger than 1 MB (1048576 bytes), the most a parameter file may be"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return casenames::Identifier(info.param.what); });

// The limit counts characters, not bytes, so a multi-byte character is not cut in half. A longer
// text keeps 77 characters and gets three dots, which makes 80 again.
TEST(ParameterFile, TextFromTheFileIsShownUpToEightyCharacters)
{
    // Takes two bytes, so 80 of them are 160 bytes. A limit that counted bytes would cut this text
    // although it is within 80 characters.
    const std::string e2 = "\xC3\xA9";  // é, two bytes
    std::string e80, e81;
    for (int i = 0; i < 80; ++i)
        e80 += e2;
    // The part of the 81-character text that must remain: 77 characters, or 154 bytes, before the
    // dots.
    std::string e77;
    for (int i = 0; i < 77; ++i)
        e77 += e2;
    e81 = e80 + e2;
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    // The rows sit on both sides of the limit, 80 kept whole and 81 cut, once with one-byte and
    // once with two-byte characters. The last is far longer than the limit and must come out the
    // same as 81.
    const Case cases[] = {
        {"short", "Pp", "Pp"},
        {"80 characters", std::string(80, 'k'), std::string(80, 'k')},
        {"81 characters", std::string(81, 'k'), std::string(77, 'k') + "..."},
        {"80 two-byte characters", e80, e80},
        {"81 two-byte characters", e81, e77 + "..."},
        {"900 KB", std::string(900 * 1024, 'k'), std::string(77, 'k') + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownFileText(c.text), c.shown) << c.what;
}

// A key or a text of 900 KB is named by its first characters only, wherever a
// fault takes it from the file.
TEST(ParameterFile, AHugeKeyOrTextIsCutInTheFaults)
{
    // 900 KB stays under the 1 MB limit of a file, so these documents are refused for their own
    // fault and not for their size.
    const std::string huge(900 * 1024, 'k');
    // The duplicate key appears twice in one document. Twice 500 KB still fits in 1 MB, where
    // twice 900 KB would not.
    const std::string half(500 * 1024, 'k');
    const std::string cut = std::string(77, 'k') + "...";
    struct Case {
        const char* what;
        std::string text;
        std::string fault;
    };
    // Each row takes the long text through another kind of message. Where the parser quotes what
    // it read last, the opening quote or the digit 1 is one of the 77 characters, which leaves 76
    // of the repeated one. In the nesting row the document is level 1 and the brackets start at
    // level 2, so the eighth bracket is level 9 and is named after seven indexes. A name that does
    // not match is cut shorter, to its quote and 36 characters.
    const Case cases[] = {
        {"unknown key", Document(kPp, " \"" + huge + "\": 1,"), cut + ": unknown key"},
        {"unknown entry key", Document("{\"address\": 64, \"name\": \"Pp\", \"value\": 1, \"" + huge + "\": 2}"),
         "registers[0]." + cut + ": unknown key"},
        {"duplicate key", Document(kPp, " \"" + half + "\": 1, \"" + half + "\": 2,"), cut + ": duplicate key"},
        {"nested under the key", Document(kPp, " \"" + huge + "\": [[[[[[[[1]]]]]]]],"),
         cut + "[0][0][0][0][0][0][0]: nested deeper than 8 levels"},
        {"unterminated string", "{\"" + huge,
         ": syntax error while parsing object key - invalid string: missing closing quote; last read: '\"" +
             std::string(76, 'k') + "...'; expected string literal"},
        {"overflowing number", Document(Entry("64", "\"Pp\"", "1" + std::string(900 * 1024, '0'))),
         "number overflow parsing '1" + std::string(76, '0') + "...'"},
        {"name text", Document(Entry("64", "\"" + huge + "\"", "1")),
         "registers[0] (address 64).name: \"" + std::string(36, 'k') + "... does not match"},
    };
    for (const Case& c : cases) {
        ParameterFile out;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParseParameterFile(c.text, out, errors)) << c.what;
        ASSERT_FALSE(errors.empty()) << c.what;
        // The bound applies to each message, not just the first, so a long text cannot get through
        // in a later one. The failure text is cut too, to keep the test's own output readable.
        for (const std::string& e : errors)
            EXPECT_LT(e.size(), 300u) << c.what << ": " << e.substr(0, 400);
        EXPECT_NE(errors[0].find(c.fault), std::string::npos) << c.what << ": " << errors[0].substr(0, 400);
    }
}

// The limit itself is allowed; the fault table has the row for one byte more. Together they pin
// the comparison to the exact byte.
TEST(ParameterFile, AFileAtTheSizeLimitIsRead)
{
    // Padding with line breaks reaches the size without changing the document, because whitespace
    // may follow it.
    const std::string text = Document(kPp) + std::string(kMaxParameterFileBytes - Document(kPp).size(), '\n');
    ASSERT_EQ(text.size(), kMaxParameterFileBytes);
    ParameterFile out;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseParameterFile(text, out, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(out.registers, (std::vector<ParameterEntry>{{64, 1}}));
}

// Editors commonly end a file with a line break, so spaces, tabs and both line ending characters
// have to pass after the closing brace. Other bytes there are refused, as the fault table shows.
TEST(ParameterFile, WhitespaceAfterTheDocumentIsAllowed)
{
    ParameterFile out;
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseParameterFile(Document(kPp) + " \t\r\n\n", out, errors)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(out.registers, (std::vector<ParameterEntry>{{64, 1}}));
}

// The second argument is how many faults to keep. With three faults and a limit of 2, two are kept
// and a line "and 1 more" follows, so the result can be one longer than the limit. No such line is
// added when all of them fit.
TEST(ParameterFile, TheFaultListIsCutAfterTheFirstOnesWithACount)
{
    const std::vector<std::string> three = {"a", "b", "c"};
    EXPECT_EQ(FirstFaults(three, 3), three);
    EXPECT_EQ(FirstFaults(three, 20), three);
    EXPECT_EQ(FirstFaults(three, 2), (std::vector<std::string>{"a", "b", "and 1 more"}));
    EXPECT_EQ(FirstFaults(three, 0), (std::vector<std::string>{"and 3 more"}));
}

// The parser goes on after a bad entry, so that a user can correct a file in one go. This does not
// hold for faults of syntax, which leave no document to check.
TEST(ParameterFile, EveryFaultOfAFileIsReportedAtOnce)
{
    // Entry 0 has a value above 32767, entry 1 an address above 164, entry 2 is good and entry 3
    // repeats the address of entry 2. That makes three faults, expected in the order of the
    // entries.
    const std::string text = Document(Entry("64", "\"Pp\"", "40000") + "," + Entry("200", "null", "1") + "," +
                                      Entry("65", "\"Pd\"", "1") + "," + Entry("65", "\"Pd\"", "2"));
    ParameterFile out;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseParameterFile(text, out, errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("registers[0] (address 64).value"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("registers[1].address"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("registers[3] (address 65): duplicate"), std::string::npos) << errors[2];
    // The good entry is not handed out either: one fault is enough to give nothing at all.
    EXPECT_TRUE(out.registers.empty());
}

// Files of many register entries and of nothing but brackets, written in
// pieces so that the test itself does not hold them.
void WriteRepeated(const std::string& path, const std::string& head, const std::string& piece, size_t bytes)
{
    // Binary mode and the byte counts below keep the size on disk equal to what was written.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(head.c_str(), f);
    // The piece is repeated into a block of at least 64 KB, so that a file of many megabytes takes
    // few write calls. A block holds whole pieces, and so an entry is not split at its end.
    std::string block;
    while (block.size() < 64 * 1024)
        block += piece;
    // The loop stops once `bytes` is reached, so the file may be larger than asked for by up to
    // one block. The callers need it to be far over the limit, not an exact size.
    for (size_t written = head.size(); written < bytes; written += block.size())
        ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// Gives each test an empty folder of its own and a path in it that does not exist yet. Because the
// folder starts empty, a test can compare its complete list of names afterwards.
class ParameterFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/ardel-params-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        path = m_dir + "/drive.json";
    }
    // Removes the whole folder, with whatever a failed test left in it. A test that takes write
    // permission from a folder has to give it back first, or this fails for a user other than
    // root.
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf " + m_dir).c_str()), 0); }
    // The names in `dir`, sorted: a temporary file left behind shows here.
    static std::vector<std::string> Names(const std::string& dir)
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        // readdir gives names in no fixed order, and the tests compare the result with lists in
        // sorted order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Gives an empty text for a file that cannot be opened as well as for an empty one, so a test
    // compares with known contents rather than with emptiness.
    static std::string Contents(const std::string& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_dir;
    std::string path;
};

// Covers the three ways a save can go: a new file, an existing one without leave to replace it,
// and an existing one with it.
TEST_F(ParameterFileOnDisk, AnExistingFileIsReplacedOnlyWhenAskedTo)
{
    ParameterFile f = ScreensFile();
    std::string error;
    ASSERT_TRUE(SaveParameterFile(path, f, false, error)) << error;
    // Kept to show after the refused save that the old contents were not touched.
    const std::string first = Contents(path);
    EXPECT_EQ(first, FormatParameterFile(f));

    // Changes one value from -32768 to 7, so the two versions differ and the final load can tell
    // which one is on disk.
    f.registers[0].value = 7;
    // The check made in advance and the save itself must agree that the file may not be replaced.
    EXPECT_FALSE(CanSaveParameterFile(path, false, error));
    EXPECT_FALSE(SaveParameterFile(path, f, false, error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_EQ(Contents(path), first);

    ASSERT_TRUE(SaveParameterFile(path, f, true, error)) << error;
    ParameterFile back;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadParameterFile(path, back, errors));
    EXPECT_EQ(back.registers, f.registers);
}

// A user may have several files at hand, so each fault from a load starts with the path, both when
// the file cannot be read and when its contents are wrong.
TEST_F(ParameterFileOnDisk, LoadNamesThePathOfABadFile)
{
    ParameterFile back;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadParameterFile(path, back, errors));  // not there yet
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path + ": cannot be read"), std::string::npos) << errors[0];

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load starts.
    std::ofstream(path) << Document(Entry("64", "\"Pd\"", "1"));
    // The list still holds the fault of the missing file, and the count below is meant for the
    // next call alone.
    errors.clear();
    EXPECT_FALSE(LoadParameterFile(path, back, errors));
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 matches at the start of the text or not at all, so this checks that
    // the message begins with the path.
    EXPECT_EQ(errors[0].rfind(path + ": registers[0] (address 64).name", 0), 0u) << errors[0];

    std::string error;
    // A folder that does not exist is found by the check alone, without trying a save.
    EXPECT_FALSE(CanSaveParameterFile(m_dir + "/missing/dir.json", false, error));
}

// The size is checked before the contents are read. Both files are also bad as documents, but the
// fault has to be about size, which shows that this check comes first.
TEST_F(ParameterFileOnDisk, AHugeFileIsRefusedByItsSizeBeforeItIsRead)
{
    struct Huge {
        const char* what;
        std::string head;
        std::string piece;
        size_t bytes;
    };
    // The first file begins like a good document with its closing `]}` cut off, then repeats
    // entries up to about 75 MB. The second would nest millions deep if it were parsed.
    const Huge files[] = {
        {"1.8 M register entries", Document(kPp).substr(0, Document(kPp).size() - 2), "," + kPp, 75u << 20},
        {"20 MB of [", "", "[", 20u << 20},
    };
    for (const Huge& h : files) {
        WriteRepeated(path, h.head, h.piece, h.bytes);
        ParameterFile back;
        std::vector<std::string> errors;
        // The counter keeps running through the whole program, so only the difference across the
        // call says something about the load. The bound of 64 KB is a sixteenth of the size limit,
        // too little to hold even the largest file allowed.
        const long long before = g_allocatedBytes.load();
        EXPECT_FALSE(LoadParameterFile(path, back, errors)) << h.what;
        // Nothing of the file's contents was taken into memory.
        EXPECT_LT(g_allocatedBytes.load() - before, 64 * 1024) << h.what;
        ASSERT_EQ(errors.size(), 1u) << h.what;
        EXPECT_EQ(errors[0], path + ": larger than 1 MB (1048576 bytes), the most a parameter file may be") << h.what;
        EXPECT_TRUE(back.registers.empty());
    }
}

// A save puts its result in place by moving a file over the name. Done on the link itself that
// would turn the link into a plain file and leave its target old, so the links have to be followed
// first.
TEST_F(ParameterFileOnDisk, SavingThroughASymbolicLinkWritesItsTargetAndKeepsTheLink)
{
    ASSERT_EQ(::mkdir((m_dir + "/elsewhere").c_str(), 0755), 0);
    struct Link {
        const char* what;
        // Links are created in the test folder. A relative target is resolved from the folder of
        // the link, so "elsewhere/real.json" means the one inside the test folder.
        std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
        std::string target;
    };
    const Link cases[] = {
        {"relative, same folder", {{"drive.json", "real.json"}}, m_dir + "/real.json"},
        {"absolute, other folder", {{"drive.json", m_dir + "/elsewhere/real.json"}}, m_dir + "/elsewhere/real.json"},
        {"relative into a folder", {{"drive.json", "elsewhere/real.json"}}, m_dir + "/elsewhere/real.json"},
        {"a chain", {{"drive.json", "hop.json"}, {"hop.json", "elsewhere/real.json"}}, m_dir + "/elsewhere/real.json"},
    };
    const ParameterFile f = ScreensFile();
    for (const Link& c : cases) {
        // Clears what the previous case left, links and targets alike, but keeps the subfolder.
        // Without this, creating a link whose name is still in use would fail.
        ASSERT_EQ(std::system(("rm -rf " + m_dir + "/*.json " + m_dir + "/elsewhere/*").c_str()), 0);
        std::ofstream(c.target) << "old";
        for (const auto& [link, to] : c.links)
            ASSERT_EQ(::symlink(to.c_str(), (m_dir + "/" + link).c_str()), 0) << c.what;
        // Taken before the saves and compared afterwards, in both folders, since a temporary file
        // could be left beside the link or beside the target.
        const std::vector<std::string> before = Names(m_dir), beforeElsewhere = Names(m_dir + "/elsewhere");

        std::string error;
        // The target counts as the existing file, so a link to it does not get round the question
        // whether to replace it.
        EXPECT_FALSE(SaveParameterFile(path, f, false, error)) << c.what;
        EXPECT_NE(error.find("exists already"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(Contents(c.target), "old") << c.what;

        ASSERT_TRUE(SaveParameterFile(path, f, true, error)) << c.what << ": " << error;
        EXPECT_EQ(Contents(c.target), FormatParameterFile(f)) << c.what;
        for (const auto& [link, to] : c.links) {
            struct stat st {};
            // lstat looks at the link itself; stat would follow it and report a regular file even
            // if the link was intact.
            ASSERT_EQ(::lstat((m_dir + "/" + link).c_str(), &st), 0) << c.what;
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what << ": " << link << " is no longer a link";
            // readlink adds no terminating zero. The zeroed buffer and the size of one less leave
            // one at the end.
            char buf[512] = {};
            ASSERT_GT(::readlink((m_dir + "/" + link).c_str(), buf, sizeof buf - 1), 0);
            EXPECT_EQ(std::string(buf), to) << c.what;
        }
        EXPECT_EQ(Names(m_dir), before) << c.what;
        EXPECT_EQ(Names(m_dir + "/elsewhere"), beforeElsewhere) << c.what;
    }

    // A link whose target does not exist yet: the target is created.
    ASSERT_EQ(std::system(("rm -rf " + m_dir + "/*.json " + m_dir + "/elsewhere/*").c_str()), 0);
    // The link exists but leads nowhere, so there is nothing to replace and the save goes ahead
    // without leave to overwrite.
    ASSERT_EQ(::symlink("elsewhere/new.json", path.c_str()), 0);
    std::string error;
    ASSERT_TRUE(SaveParameterFile(path, f, false, error)) << error;
    EXPECT_EQ(Contents(m_dir + "/elsewhere/new.json"), FormatParameterFile(f));
    EXPECT_EQ(Names(m_dir + "/elsewhere"), std::vector<std::string>{"new.json"});
}

// The programs ignore SIGXFSZ: a file size limit is then an error like a full
// disk, and the file that was to be replaced stays as it was.
TEST_F(ParameterFileOnDisk, AFileSizeLimitFailsTheSaveAndLeavesNoTemporaryFile)
{
    std::ofstream(path) << "precious";
    // The limit and the signal setting apply to a whole process, so a child takes them on and the
    // tests that follow are not affected.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the signal ignored, a write beyond the limit fails with EFBIG instead of ending the
        // process. The child then leaves with _exit, which skips the test framework's own cleanup,
        // and its exit code tells whether the expected error came back.
        std::signal(SIGXFSZ, SIG_IGN);
        // A limit of 100 bytes, soft and hard, is less than the text of the screens set, so the
        // write fails part of the way through.
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool saved = SaveParameterFile(path, ScreensFile(), true, error);
        ::_exit(!saved && error == path + ": cannot be written (" + std::strerror(EFBIG) + ")" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Asserted first because an exit code exists only for a child that ended by itself.
    ASSERT_TRUE(WIFEXITED(status)) << "the save was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail with EFBIG";
    // The old contents survive since the new text is written to another file first. The listing
    // below shows that this other file is gone too.
    EXPECT_EQ(Contents(path), "precious");
    EXPECT_EQ(Names(m_dir), std::vector<std::string>{"drive.json"});
}

// A new file gets the permissions the umask leaves of 0666, as other programs'
// files do; a file replaced keeps its own, read-only included.
TEST_F(ParameterFileOnDisk, ASavedFileHasThePermissionsOfTheFileItReplacesOrOfTheUmask)
{
    struct Case {
        const char* what;
        mode_t umask;
        int oldMode;  // -1: no file yet
        mode_t expected;
    };
    // For a new file the mode is 0666 without the bits of the umask, so 022 gives 0644. A replaced
    // file keeps its mode whatever the umask: 0664 under 077 stays 0664, where a new file would
    // get 0600. The read-only row shows that replacing does not depend on write permission for the
    // old file.
    const Case cases[] = {
        {"new, umask 022", 022, -1, 0644},  {"new, umask 077", 077, -1, 0600},
        {"new, umask 002", 002, -1, 0664},  {"new, umask 0", 0, -1, 0666},
        {"replaces 0600", 022, 0600, 0600}, {"replaces 0664 under umask 077", 077, 0664, 0664},
        {"replaces 0440", 022, 0440, 0440}, {"replaces 0755", 077, 0755, 0755},
    };
    const ParameterFile f = ScreensFile();
    // The old file is removed before each case, as its permissions would otherwise pass on to the
    // next one.
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        if (c.oldMode >= 0) {
            std::ofstream(path) << "old";
            // Set explicitly, because the mode of a file created by a stream depends on the umask
            // in force.
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.oldMode)), 0) << c.what;
        }
        // The umask belongs to the process, so it is changed just for the save and put back before
        // a check that could leave the test early.
        const mode_t was = ::umask(c.umask);
        std::string error;
        const bool saved = SaveParameterFile(path, f, c.oldMode >= 0, error);
        ::umask(was);
        ASSERT_TRUE(saved) << c.what << ": " << error;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.what;
        // The mask drops the bits for the kind of file and keeps the permissions, including
        // set-user-ID and the like.
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.what << std::oct << ": mode " << (st.st_mode & 07777);
        EXPECT_EQ(Contents(path), FormatParameterFile(f)) << c.what;
    }
}

// A save killed before its file was moved into place leaves "<target>.saving-XXXXXX"
// beside the target; the next save of that target removes it, and only it.
TEST_F(ParameterFileOnDisk, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse)
{
    std::ofstream(path) << "precious";
    // Killed by SIGXFSZ in the middle of its write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action ends the process. It is set explicitly because an ignored signal is
        // inherited through fork, and the save would then get an error and clean up after itself.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        SaveParameterFile(path, ScreensFile(), true, error);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Without the kill there would be no leftover, and the rest of the test would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not killed";
    EXPECT_EQ(Contents(path), "precious");
    std::vector<std::string> left = Names(m_dir);
    ASSERT_EQ(left.size(), 2u);
    // Takes the name that is not the target. Its last six characters are chosen at random, so the
    // test learns the name from the folder and checks only its form.
    const std::string killed = left[0] == "drive.json" ? left[1] : left[0];
    EXPECT_EQ(killed.rfind("drive.json.saving-", 0), 0u) << killed;
    EXPECT_EQ(killed.size(), std::string("drive.json.saving-").size() + 6) << killed;

    const auto makeOld = [](const std::string& p) {
        // Leaves the access time alone and moves the modification time back by 60 seconds. The
        // flag makes it act on a link itself, as one of the entries below is a link.
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
    };
    // A leftover is removed only if its name has the right form, it is not fresh and nobody holds
    // a lock on it. The flags say how a file is set up and what must become of it.
    struct Other {
        const char* name;
        bool old;
        bool locked;  // held by a save still running
        bool removed;
    };
    // Only the first row meets all conditions. The others each miss one: locked, too recent, five
    // or seven characters after the dash, a dot among the six, another ending, or a name that
    // belongs to another target.
    const Other others[] = {
        {"drive.json.saving-Ab3xY9", true, false, true},   {"drive.json.saving-Zz9Zz9", true, true, false},
        {"drive.json.saving-fresh1", false, false, false}, {"drive.json.saving-Ab3xY", true, false, false},
        {"drive.json.saving-Ab3xY90", true, false, false}, {"drive.json.saving-Ab.xY9", true, false, false},
        {"drive.json.backup", true, false, false},         {"drive.json.Ab3xY9", true, false, false},
        {"other.json.saving-Ab3xY9", true, false, false},  {"drive.jsonx.saving-Ab3xY9", true, false, false},
    };
    std::vector<int> held;
    std::vector<std::string> expected = {"drive.json"};
    for (const Other& o : others) {
        const std::string p = m_dir + "/" + o.name;
        std::ofstream(p) << "partial";
        if (o.locked) {
            // The lock belongs to this open descriptor and conflicts with one asked for through
            // another, even in the same process. The descriptor therefore stays open until the
            // save is over.
            held.push_back(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.back(), LOCK_EX), 0) << o.name;
        }
        // Done after the file is written, since writing would bring its modification time back to
        // now.
        if (o.old)
            makeOld(p);
        if (!o.removed)
            expected.push_back(o.name);
    }
    // The leftover of the killed child is seconds old and would count as fresh. Its name is not
    // put in the expected list, so the save has to remove it.
    makeOld(m_dir + "/" + killed);
    // A link of that form is not followed or removed, nor what it leads to.
    ASSERT_EQ(::symlink("other.json.saving-Ab3xY9", (m_dir + "/drive.json.saving-link00").c_str()), 0);
    // The link itself is made old, so its age is not what keeps it.
    makeOld(m_dir + "/drive.json.saving-link00");
    expected.push_back("drive.json.saving-link00");
    std::sort(expected.begin(), expected.end());

    std::string error;
    ASSERT_TRUE(SaveParameterFile(path, ScreensFile(), true, error)) << error;
    // Closing drops the locks, which have to outlast the save above for the locked row to mean
    // something.
    for (int fd : held)
        ::close(fd);
    EXPECT_EQ(Names(m_dir), expected);
    EXPECT_EQ(Contents(path), FormatParameterFile(ScreensFile()));
}

// A folder that cannot be written is found before a drive is read, with the
// text the save itself gives; so is one that does not exist. Checked as a user
// other than root, for whom permissions do not hold.
TEST_F(ParameterFileOnDisk, AFolderThatCannotBeWrittenIsRefusedByTheCheckAsByTheSave)
{
    // mkdtemp makes a folder that only its owner may enter. The child may run as another user and
    // has to get through it to reach the folders under test.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    const std::string readOnly = m_dir + "/read-only";
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0755), 0);
    std::ofstream(readOnly + "/old.json") << "old";
    // The file itself may be written by anyone, so a refusal can come only from the folder, where
    // a new file would have to be created and moved into place.
    ASSERT_EQ(::chmod((readOnly + "/old.json").c_str(), 0666), 0);
    // Closed to writing after the file has been put in it.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
    struct Case {
        const char* what;
        std::string path;
        bool overwrite;
        int error;
    };
    const Case cases[] = {
        {"new file, read-only folder", readOnly + "/new.json", false, EACCES},
        {"new file, read-only folder, replacing allowed", readOnly + "/new.json", true, EACCES},
        {"existing file, read-only folder", readOnly + "/old.json", true, EACCES},
        {"missing folder", m_dir + "/missing/new.json", false, ENOENT},
        {"missing folder, replacing allowed", m_dir + "/missing/new.json", true, ENOENT},
    };
    for (const Case& c : cases) {
        // The child sends back both results and both messages through this pipe; an exit code
        // alone could not carry the texts.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // The group is changed first, because a process that has given up root may no longer
            // change it. If either step fails the child ends with 3, so the case fails instead of
            // running as root.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            std::string checked, saved;
            // The check comes before the save, as in use, and each has its own message to compare.
            const bool canSave = CanSaveParameterFile(c.path, c.overwrite, checked);
            const bool wasSaved = SaveParameterFile(c.path, ScreensFile(), c.overwrite, saved);
            // Two digits for the results, then the check's message, a line break and the save's
            // message. Both refused gives "00" followed by the same text twice.
            const std::string report =
                std::string(canSave ? "1" : "0") + (wasSaved ? "1" : "0") + checked + "\n" + saved;
            const ssize_t n = ::write(fds[1], report.data(), report.size());
            ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 4);
        }
        ::close(fds[1]);
        // The parent's copy of the writing end is closed before this loop, as the read would
        // otherwise wait for more and not see the end. Reading comes before waiting for the child,
        // so a full pipe cannot hold it up.
        std::string report;
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            report.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        const std::string expected = c.path + ": cannot be written (" + std::strerror(c.error) + ")";
        EXPECT_EQ(report, "00" + expected + "\n" + expected) << c.what;
    }
    EXPECT_EQ(Names(readOnly), std::vector<std::string>{"old.json"});
    EXPECT_EQ(Contents(readOnly + "/old.json"), "old");
    // Given back so that the folder can be emptied when the test ends.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0755), 0);
}

// What is not a regular file and would wait for another program (a named
// pipe waits in open() for a writer) is refused unopened.
TEST_F(ParameterFileOnDisk, WhatWouldWaitForAWriterIsRefusedUnopened)
{
    // `opened` differs from `fifo` in the link case, and the fault must name the path the caller
    // gave, not the one it leads to.
    struct Pipe {
        const char* what;
        std::string fifo;
        std::string opened;  // the path given to the reader
    };
    const Pipe pipes[] = {
        {"a named pipe", m_dir + "/pipe.json", m_dir + "/pipe.json"},
        {"a symbolic link to one", m_dir + "/pipe2.json", m_dir + "/link.json"},
    };
    // The link leads nowhere until the loop creates the second pipe.
    ASSERT_EQ(::symlink("pipe2.json", (m_dir + "/link.json").c_str()), 0);
    for (const Pipe& p : pipes) {
        // The writer hands over a good document as soon as the pipe is opened.
        CFifoFeeder fifo(p.fifo, Document(kPp));
        ASSERT_TRUE(fifo.Made()) << p.what;
        ParameterFile back;
        std::vector<std::string> errors;
        EXPECT_FALSE(LoadParameterFile(p.opened, back, errors)) << p.what;
        // Stopping joins the writer's thread, so the answer to whether the pipe was opened is
        // final when it is read.
        fifo.Stop();
        // The writer offers a document that would load without fault, so a reader that did open
        // the pipe would show it here and in the result.
        EXPECT_FALSE(fifo.Opened()) << p.what << ": the named pipe was opened";
        EXPECT_EQ(errors, std::vector<std::string>{p.opened + ": not a regular file (a named pipe)"}) << p.what;
        EXPECT_TRUE(back.registers.empty()) << p.what;
    }

    const std::string socketPath = m_dir + "/socket.json";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure starts zeroed and one byte is held back, so the path stays terminated.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    // Binding creates the socket's entry in the folder. No one needs to listen on it, as the load
    // refuses it by its kind.
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ParameterFile back;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadParameterFile(socketPath, back, errors));
    ::close(s);
    EXPECT_EQ(errors, std::vector<std::string>{socketPath + ": not a regular file (a socket)"});
}

// A file another program writes while it is read: the text read may be half
// old and half new, so it is refused whatever it holds. Each change is made
// between the read and the look at the file afterwards.
TEST_F(ParameterFileOnDisk, AFileChangedWhileItIsReadIsRefused)
{
    const std::string document = Document(kPp);
    const auto setTime = [](const std::string& p, const timespec& mtime) {
        // Changes the modification time and leaves the access time as it is.
        const timespec times[2] = {{0, UTIME_OMIT}, mtime};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    };
    struct Change {
        const char* what;
        std::function<void(const std::string& p, const struct stat& was)> make;
        bool refused;
    };
    // Each row changes one thing, and the contents stay a good document in each but the truncated
    // one. Merely reading the file must not count as a change, though it may move the access time.
    const Change changes[] = {
        {"none: the file is only looked at",
         [](const std::string& p, const struct stat&) {
             struct stat st {};
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             std::ifstream in(p);
             std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         },
         false},
        // Whitespace only: what was read is still a good document.
        {"grown in place", [](const std::string& p, const struct stat&) { std::ofstream(p, std::ios::app) << "\n  "; },
         true},
        {"truncated in place", [](const std::string& p, const struct stat&) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); },
         true},
        // The same length written again: only the modification time tells (set
        // here, as the clock the file system stamps with may not have moved).
        {"rewritten in place, same length",
         [&](const std::string& p, const struct stat& was) {
             // Opened for reading and writing together, the file is not emptied, so it stays the
             // same file with the same length.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // The document ends in `1}]}`, so the last "1}" starts at the entry's value. Writing
             // 7 there turns the value from 1 to 7 and leaves the length alone.
             f.seekp(static_cast<std::streamoff>(document.rfind("1}")));
             f << "7";
             // Closed before the time is set, since a write flushed later would stamp the file
             // again.
             f.close();
             setTime(p, {was.st_mtim.tv_sec + 1, was.st_mtim.tv_nsec});
         },
         true},
        // Another file moved over the name, of the same length and time: only
        // the path, looked at again, tells.
        {"replaced by another file",
         [&](const std::string& p, const struct stat& was) {
             const std::string other = p + ".new";
             std::ofstream(other) << Document(Entry("64", "\"Pp\"", "7"));
             // Takes the time of the original; 7 for 1 keeps the length as well. That leaves the
             // identity of the file as the only difference.
             setTime(other, was.st_mtim);
             ASSERT_EQ(::rename(other.c_str(), p.c_str()), 0);
         },
         true},
    };
    for (const Change& c : changes) {
        // Writes the good document afresh for each case, whatever the previous change did to the
        // file.
        std::ofstream(path, std::ios::trunc) << document;
        struct stat was {};
        ASSERT_EQ(::stat(path.c_str(), &was), 0);
        int calls = 0;
        ParameterFile back;
        std::vector<std::string> errors;
        // The last argument is called after the contents are read and before the file is looked at
        // again, which lets the test make its change at that exact moment without a second thread.
        const bool loaded = LoadParameterFile(path, back, errors, [&] {
            ++calls;
            c.make(path, was);
        });
        // If the callback did not run, the change would not have been made and the case would
        // prove nothing.
        EXPECT_EQ(calls, 1) << c.what;
        if (c.refused) {
            EXPECT_FALSE(loaded) << c.what;
            EXPECT_EQ(errors, std::vector<std::string>{path + ": changed while it was read"}) << c.what;
            EXPECT_TRUE(back.registers.empty()) << c.what;
        } else {
            EXPECT_TRUE(loaded) << c.what << ": " << (errors.empty() ? "" : errors[0]);
            EXPECT_EQ(back.registers, (std::vector<ParameterEntry>{{64, 1}})) << c.what;
        }
    }
}

// This device gives zero bytes without end and has no useful size to check beforehand. The read
// has to stop by itself one byte past the limit, which is enough to know that the input is too
// large.
TEST(ParameterFileDevice, AnEndlessFileIsReadOnlyOneByteBeyondTheLimit)
{
    ParameterFile back;
    std::vector<std::string> errors;
    // Compared after the call with four times the limit, 4 MB, which leaves room for the buffers
    // used while the text grows.
    const long long before = g_allocatedBytes.load();
    EXPECT_FALSE(LoadParameterFile("/dev/zero", back, errors));
    // The text grows by doubling up to the limit: a few times the limit in all, never the device's "size".
    EXPECT_LT(g_allocatedBytes.load() - before, static_cast<long long>(4 * kMaxParameterFileBytes));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/dev/zero: larger than 1 MB"), std::string::npos) << errors[0];
}

// The scan runs over the text and reports faults of form without filling a ParameterFile, so it
// can be tested with documents that are no parameter files at all.
TEST(ParameterFileScan, FindsSyntaxAndNestingWithoutBuildingTheDocument)
{
    // Bounded nesting: a depth at the bound is fine, one beyond it is not.
    std::vector<std::string> errors;
    // Eight opening and eight closing brackets, exactly the allowed depth. One more pair around
    // them makes nine levels, and the fault names the place of the ninth.
    const std::string deepest = std::string(kMaxParameterFileNesting, '[') + std::string(kMaxParameterFileNesting, ']');
    EXPECT_TRUE(ScanParameterText(deepest, errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(ScanParameterText("[" + deepest + "]", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "document[0][0][0][0][0][0][0][0]: nested deeper than 8 levels");
    // Trailing text after the document is a syntax error, with its place.
    errors.clear();
    EXPECT_FALSE(ScanParameterText("{}\n {}", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("line 2, column 2: ", 0), 0u) << errors[0];
}

}  // namespace
