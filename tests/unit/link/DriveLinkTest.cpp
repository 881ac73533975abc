// The drive link's port list: preferred names first, each device once.
#include "link/DriveLink.h"
#include "platform/core/WindowMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(PortList, PreferredNamesFirstThenSystemPortsEachDeviceOnce)
{
    // mkdtemp fills in the X characters in place, so the template has to be a writable array and
    // not a literal.
    char tmpl[] = "/tmp/ardel-ports-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    for (const char* name : {"ttyA", "ttyB", "ttyC"})
        std::ofstream(dir / name) << "";
    // The link resolves to ttyB, so both paths name one device: the list below keeps by-id-adapter
    // and drops ttyB.
    fs::create_symlink(dir / "ttyB", dir / "by-id-adapter");
    auto at = [&](const char* name) { return (dir / name).string(); };

    RecordingSink sink;
    CDriveLink link(sink);
    // "stale" is missing from the expected list because each ListPorts call replaces the previous
    // result.
    link.ListPorts({"stale"});  // a list from before
    link.SetPreferredPorts({at("by-id-adapter"), at("ttyA"), at("ttyA")});
    const int n = link.ListPorts({at("ttyB"), at("ttyA"), at("ttyC")});
    const std::vector<std::string> expected = {at("by-id-adapter"), at("ttyA"), at("ttyC")};
    EXPECT_EQ(link.Ports(), expected);
    EXPECT_EQ(n, 3);

    // Preferred names stay set between calls, so they are cleared before an empty result can be
    // expected.
    link.SetPreferredPorts({});
    EXPECT_EQ(link.ListPorts({}), 0);
    EXPECT_TRUE(link.Ports().empty());
    fs::remove_all(dir);
}

// A pseudo-terminal whose drive program has ended goes last; a missing
// device named on the command line stays first, so that its error is seen.
TEST(PortList, AGonePseudoTerminalIsOfferedLastAMissingDeviceStaysFirst)
{
    RecordingSink sink;
    CDriveLink link(sink);
    const std::string gone = "/dev/pts/987654";  // no such terminal
    ASSERT_NE(::access(gone.c_str(), F_OK), 0);
    link.SetPreferredPorts({gone, "/dev/ttyNoSuchAdapter"});
    link.ListPorts({"/dev/null"});
    EXPECT_EQ(link.Ports(), (std::vector<std::string>{"/dev/ttyNoSuchAdapter", "/dev/null", gone}));
}

TEST(PortList, SystemPortsCanBeSwitchedOffByTheEnvironment)
{
    setenv("ARDEL_NO_SYSTEM_PORTS", "1", 1);
    RecordingSink sink;
    CDriveLink link(sink);
    link.SetPreferredPorts({"/dev/pts/77"});
    // With the variable set, the count of 1 comes from the preferred name alone.
    EXPECT_EQ(link.ListPorts(), 1);
    EXPECT_EQ(link.Ports(), std::vector<std::string>{"/dev/pts/77"});
}

}  // namespace
