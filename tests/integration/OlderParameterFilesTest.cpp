// `ardelctl save --all` files of a program whose register table lacked a
// name are compared and restored by this one, against the simulated drive; a
// file of a newer program is refused before the port is opened, naming the
// register it does not know.
#include "cli/CommandLine.h"
#include "link/DriveRegisters.h"
#include "link/RegisterTable.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "support/CommandRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

class OlderParameterFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_server.OpenPty();
        ASSERT_FALSE(m_path.empty());
        m_server.Start();
        char dir[] = "/tmp/ardel-older-files-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf " + m_dir;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    CommandRun Ctl(const std::string& args) const
    {
        return RunCommand(std::string(ARDELCTL_PATH) + " --port " + m_path + " " + args);
    }
    std::string File(const std::string& name) const { return m_dir + "/" + name; }

    static Json Load(const std::string& path)
    {
        std::ifstream in(path);
        return Json::parse(in);
    }
    static void Store(const std::string& path, const Json& doc) { std::ofstream(path) << doc.dump(2) << "\n"; }
    // The file at `path` as a program without a name for `address` wrote it.
    static void Unname(const std::string& path, int address)
    {
        Json doc = Load(path);
        for (Json& e : doc["registers"])
            if (e["address"] == address)
                e["name"] = nullptr;
        Store(path, doc);
    }

    SimDrive m_drive;
    SimDriveServer m_server{m_drive};
    std::string m_path;
    std::string m_dir;
};

TEST_F(OlderParameterFiles, ASaveAllFileWithoutANameIsComparedAndRestored)
{
    const std::string file = File("all.json");
    CommandRun r = Ctl("save --all " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    // Written before Vel Limit (a box) and Real Vel (a monitor register) had names.
    Unname(file, kRegVelLimit);
    Unname(file, kRegRealVel);

    r = Ctl("diff " + file);
    EXPECT_EQ(r.status, 0) << r.out;

    const int16_t was = m_drive.Register(kRegVelLimit);
    r = Ctl("write " + std::to_string(kRegVelLimit) + "=" + std::to_string(was + 11));
    ASSERT_EQ(r.status, 0) << r.out;
    r = Ctl("diff --json " + file);
    EXPECT_EQ(r.status, ctl::kExitDiffers) << r.out;
    const Json diff = Json::parse(r.out.substr(0, r.out.rfind('}') + 1));
    ASSERT_EQ(diff["differences"].size(), 1u) << r.out;
    EXPECT_EQ(diff["differences"][0]["address"], kRegVelLimit);
    EXPECT_EQ(diff["differences"][0]["file"], was);

    r = Ctl("restore " + file);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(m_drive.Register(kRegVelLimit), was);
    EXPECT_EQ(Ctl("diff " + file).status, 0);
}

TEST_F(OlderParameterFiles, ANewerFileIsRefusedNamingTheRegisterItDoesNotKnow)
{
    int unknown = -1;
    for (int a = kRegFirst; a <= kRegLast && unknown < 0; ++a)
        if (!FindRegister(a))
            unknown = a;
    ASSERT_GE(unknown, 0);
    const std::string file = File("newer.json");
    CommandRun r = Ctl("save --all " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    Json doc = Load(file);
    for (Json& e : doc["registers"])
        if (e["address"] == unknown)
            e["name"] = "Vel Feed";
    Store(file, doc);

    const uint64_t requests = m_drive.RequestCount();
    for (const char* command : {"diff", "restore"}) {
        r = Ctl(std::string(command) + " " + file);
        EXPECT_EQ(r.status, ctl::kExitUsage) << command << ": " << r.out;
        EXPECT_NE(r.out.find("register " + std::to_string(unknown) + " \"Vel Feed\" is not known to this program"),
                  std::string::npos)
            << command << ": " << r.out;
    }
    EXPECT_EQ(m_drive.RequestCount(), requests);  // refused before the drive was asked anything
}

}  // namespace
