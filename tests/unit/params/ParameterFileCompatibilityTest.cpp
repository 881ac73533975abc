// Parameter files of programs with another register table. A file written
// before a register got its name, or its box, is read as it was meant; a file
// of a newer program, holding a register this program does not know, is
// refused with a fault that names that register.
#include "params/ParameterFile.h"

#include "link/DriveRegisters.h"
#include "link/RegisterTable.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// A file of `set` as this program writes it, each register holding a value of its own.
ParameterFile FileOf(ParameterSet set)
{
    ParameterFile f;
    f.date = "2026-01-02T03:04:05Z";
    f.program = "ardelctl 1.0";
    f.port = "/dev/ttyUSB0";
    f.baud = kDefaultBaud;
    f.set = set;
    for (int a : AddressesOf(set))
        f.registers.push_back({a, a * 97 - 5000});
    return f;
}

// The entry of `address` in the document's register list.
Json& EntryOf(Json& doc, int address)
{
    for (Json& e : doc["registers"])
        if (e["address"] == address)
            return e;
    ADD_FAILURE() << "no entry for register " << address;
    static Json none;
    return none;
}

Json DocumentOf(const ParameterFile& file)
{
    return Json::parse(FormatParameterFile(file));
}

struct Read {
    bool ok;
    ParameterFile file;
    std::vector<std::string> errors;
};

Read ReadText(const std::string& text)
{
    Read r;
    r.ok = ParseParameterFile(text, r.file, r.errors);
    return r;
}

// Some address in 0 to 164 that no entry of the table knows.
int UnknownAddress()
{
    for (int a = kRegFirst; a <= kRegLast; ++a)
        if (!FindRegister(a))
            return a;
    ADD_FAILURE() << "every address is known";
    return kRegLast;
}

bool Mentions(const std::vector<std::string>& errors, const std::string& part)
{
    return std::any_of(errors.begin(), errors.end(),
                       [&](const std::string& e) { return e.find(part) != std::string::npos; });
}

TEST(OlderParameterFiles, AFileOfAllRegistersSavedBeforeARegisterWasNamedIsReadWhole)
{
    const ParameterFile saved = FileOf(ParameterSet::All);
    for (const RegisterName& named : kRegisterNames) {
        // The program that wrote it knew no name for this register: null, as for any unnamed one.
        Json doc = DocumentOf(saved);
        EntryOf(doc, named.address)["name"] = nullptr;
        const Read r = ReadText(doc.dump(2));
        ASSERT_TRUE(r.ok) << named.address << ": " << (r.errors.empty() ? "" : r.errors[0]);
        EXPECT_EQ(r.file.registers, saved.registers) << named.address;
        EXPECT_EQ(WritableEntries(r.file), WritableEntries(saved)) << named.address;
    }
}

TEST(OlderParameterFiles, AFileOfTheScreensWrittenBeforeABoxExistedGivesTheOthers)
{
    // An older program had no box for this register: its file does not hold it.
    const ParameterFile current = FileOf(ParameterSet::Screens);
    for (int missing : ScreenWrittenRegisters()) {
        Json doc = DocumentOf(current);
        Json kept = Json::array();
        for (const Json& e : doc["registers"])
            if (e["address"] != missing)
                kept.push_back(e);
        doc["registers"] = kept;
        const Read r = ReadText(doc.dump(2));
        ASSERT_TRUE(r.ok) << missing << ": " << (r.errors.empty() ? "" : r.errors[0]);
        std::vector<ParameterEntry> expected = current.registers;
        std::erase_if(expected, [&](const ParameterEntry& e) { return e.address == missing; });
        EXPECT_EQ(WritableEntries(r.file), expected) << missing;
    }
}

TEST(OlderParameterFiles, ARegisterThatGotABoxSinceIsRestoredFromAFileOfAllRegisters)
{
    // The older program kept it as a record, without a name; this one writes
    // it, as it does every register its screens write.
    Json doc = DocumentOf(FileOf(ParameterSet::All));
    EntryOf(doc, kRegVelLimit)["name"] = nullptr;
    const Read r = ReadText(doc.dump(2));
    ASSERT_TRUE(r.ok) << r.errors[0];
    const std::vector<ParameterEntry> writable = WritableEntries(r.file);
    EXPECT_NE(std::find(writable.begin(), writable.end(), ParameterEntry{kRegVelLimit, kRegVelLimit * 97 - 5000}),
              writable.end());
}

TEST(NewerParameterFiles, ANameForARegisterThisProgramDoesNotKnowIsRefusedNamingIt)
{
    const int unknown = UnknownAddress();
    Json doc = DocumentOf(FileOf(ParameterSet::All));
    EntryOf(doc, unknown)["name"] = "Vel Feed";
    const Read r = ReadText(doc.dump(2));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.file.registers.empty());
    ASSERT_EQ(r.errors.size(), 1u);
    const std::string address = std::to_string(unknown);
    EXPECT_TRUE(Mentions(r.errors, "(address " + address + ")")) << r.errors[0];
    EXPECT_TRUE(Mentions(r.errors, "register " + address + " \"Vel Feed\" is not known to this program"))
        << r.errors[0];
}

TEST(NewerParameterFiles, AScreensFileWithABoxThisProgramHasNotIsRefusedNamingTheRegister)
{
    const int unknown = UnknownAddress();
    Json doc = DocumentOf(FileOf(ParameterSet::Screens));
    doc["registers"].push_back(Json{{"address", unknown}, {"name", "Vel Feed"}, {"value", 7}});
    const Read r = ReadText(doc.dump(2));
    EXPECT_FALSE(r.ok);
    const std::string address = std::to_string(unknown);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_TRUE(Mentions(r.errors, "register " + address + " \"Vel Feed\" is not known to this program"))
        << r.errors[0];
    // Each fault is about that register alone.
    for (const std::string& e : r.errors)
        EXPECT_NE(e.find("(address " + address + ")"), std::string::npos) << e;
}

TEST(NewerParameterFiles, ANameThatDiffersFromThisProgramsIsStillRefused)
{
    // Null means the writer knew no name; another name means another register.
    Json doc = DocumentOf(FileOf(ParameterSet::All));
    EntryOf(doc, kRegVelLimit)["name"] = "Vel Limit 2";
    const Read r = ReadText(doc.dump(2));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(Mentions(r.errors, "\"Vel Limit 2\" does not match (register 86 is \"Vel Limit\")")) << r.errors[0];
}

TEST(TodaysParameterFiles, ReadBackAsWrittenForBothSets)
{
    for (ParameterSet set : {ParameterSet::Screens, ParameterSet::All}) {
        const ParameterFile f = FileOf(set);
        const Read r = ReadText(FormatParameterFile(f));
        ASSERT_TRUE(r.ok) << r.errors[0];
        EXPECT_EQ(r.file.registers, f.registers);
        // Every register this program names carries its name; the others null.
        const Json doc = DocumentOf(f);
        for (const Json& e : doc["registers"]) {
            const char* name = RegisterNameOf(e["address"].get<int>());
            if (name)
                EXPECT_EQ(e["name"], name);
            else
                EXPECT_TRUE(e["name"].is_null()) << e.dump();
        }
    }
}

}  // namespace
