// Reading names out of the USB id database: the line forms of usb.ids and a
// look-up of several ids in one pass.
#include "link/UsbIds.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Kind = UsbIdsLine::Kind;

// Runs a table of single lines through the parser. Other and Ignored both carry no id or name, but
// differ in effect: the look-up test below shows an Other line closing the current vendor, while
// comments and interface lines leave it open.
TEST(UsbIdsLines, VendorAndProductLinesAndWhatEndsAVendor)
{
    struct Case {
        const char* line;
        Kind kind;
        const char* id;
        const char* name;
    };
    // Ids come back in lower case whatever the line uses, so "10C4" gives "10c4", and trailing
    // blanks and a carriage return are cut from names. One space after the id is enough, but a
    // product id with no name after it is Ignored.
    const Case cases[] = {
        {"1a86  QinHeng Electronics", Kind::Vendor, "1a86", "QinHeng Electronics"},
        {"10C4  Silicon Labs  \r", Kind::Vendor, "10c4", "Silicon Labs"},
        {"\t7523  CH340 serial converter", Kind::Product, "7523", "CH340 serial converter"},
        {"\tEA60 CP210x UART Bridge", Kind::Product, "ea60", "CP210x UART Bridge"},
        {"\t\t00  Interface", Kind::Ignored, "", ""},
        {"# 1a86  commented out", Kind::Ignored, "", ""},
        {"", Kind::Ignored, "", ""},
        {"\r", Kind::Ignored, "", ""},
        {"\t752  three digits (a usage page's line)", Kind::Ignored, "", ""},
        {"\t7523", Kind::Ignored, "", ""},
        {"\t7523  ", Kind::Ignored, "", ""},
        {"C 00  (Defined at Interface level)", Kind::Other, "", ""},
        {"AT 0100  USB Undefined", Kind::Other, "", ""},
        {"HUT 01  Generic Desktop Controls", Kind::Other, "", ""},
        {"1a86", Kind::Other, "", ""},
        {"1a86x  not an id", Kind::Other, "", ""},
        {"g123  not hex", Kind::Other, "", ""},
    };
    for (const Case& c : cases) {
        // PrintToString escapes tabs and carriage returns, so a failing line can be told apart in
        // the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
        const UsbIdsLine parsed = ParseUsbIdsLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.id, c.id);
        EXPECT_EQ(parsed.name, c.name);
    }
}

TEST(UsbIdsLookUp, FindsEachIdAskedForInOnePass)
{
    // The comment under 1a86 must not close that vendor, or 7523 would be missed. The "C 00" line
    // must close 2341, or 0043 would be taken as an Arduino product.
    std::istringstream database(
        "# comment\n"
        "0403  Future Technology Devices International, Ltd\n"
        "\t6001  FT232 Serial (UART) IC\n"
        "\t\t01  interface\n"
        "1a86  QinHeng Electronics\n"
        "# a comment inside a vendor\n"
        "\t7523  CH340 serial converter\n"
        "2341  Arduino SA\n"
        "C 00  (Defined at Interface level)\n"
        "\t0043  a class's line, not Arduino's\n");
    // The ids are asked for in a different order from the database's. The unlisted vendor and the
    // text without a colon get no entry, which leaves three of the five.
    const std::map<std::string, UsbIdNames> found =
        LookUpUsbIds(database, {"1a86:7523", "0403:6001", "2341:0043", "FFFF:0001", "no colon"});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.at("1a86:7523").vendor, "QinHeng Electronics");
    EXPECT_EQ(found.at("1a86:7523").product, "CH340 serial converter");
    EXPECT_EQ(found.at("0403:6001").vendor, "Future Technology Devices International, Ltd");
    EXPECT_EQ(found.at("0403:6001").product, "FT232 Serial (UART) IC");
    EXPECT_EQ(found.at("2341:0043").vendor, "Arduino SA") << "a vendor listed without the product";
    EXPECT_EQ(found.at("2341:0043").product, "");
}

TEST(UsbIdsLookUp, IdsInEitherCaseAndNothingAsked)
{
    std::istringstream database("10C4  Silicon Labs\n\tEA60  CP210x UART Bridge\n");
    // The case differs from the database in the vendor half only, and the result's key keeps the
    // caller's spelling rather than a lower-cased one.
    const std::map<std::string, UsbIdNames> found = LookUpUsbIds(database, {"10c4:EA60"});
    ASSERT_EQ(found.count("10c4:EA60"), 1u) << "given back under the id as asked";
    EXPECT_EQ(found.at("10c4:EA60").product, "CP210x UART Bridge");

    std::istringstream again("10c4  Silicon Labs\n");
    EXPECT_TRUE(LookUpUsbIds(again, {}).empty());
    // This overload takes a root path instead of a stream; a root that does not exist gives an
    // empty map.
    EXPECT_TRUE(LookUpUsbIds({"10c4:ea60"}, "/nonexistent-ardel-root").empty()) << "no database: no names";
}

}  // namespace
