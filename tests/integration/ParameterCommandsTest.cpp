// ardelctl's parameter files and monitor against two drives: the simulated
// drive and libmodbus as an independent slave, each on a pseudo-terminal.
// What a command did is checked on the drive's side.
#include "cli/CommandLine.h"
#include "cli/DriveSession.h"
#include "cli/ParameterCommands.h"
#include "monitor/SignalCatalog.h"
#include "params/ParameterFile.h"
#include "params/RegisterMap.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"
#include "support/CommandRun.h"
#include "support/LibmodbusSlave.h"
#include "support/PtyPair.h"
#include "unit/params/FifoFeeder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The drive under test, seen from its own side.
class TestDrive {
public:
    // The fixture owns its drive through a TestDrive pointer, so deleting it must reach the
    // derived destructor.
    virtual ~TestDrive() = default;
    virtual std::string Path() const = 0;
    virtual int16_t Get(int address) const = 0;
    // Requests the drive has seen so far. Comparing it before and after a command shows whether
    // anything went over the line, even a read that leaves no trace in the registers.
    virtual uint64_t Requests() const = 0;
};

// The simulated drive served inside the test process. Get reads its registers directly and not
// over the line, so looking at a value does not raise the request count.
class SimTestDrive : public TestDrive {
public:
    SimTestDrive()
    {
        m_path = m_server.OpenPty();
        m_server.Start();
    }
    std::string Path() const override { return m_path; }
    int16_t Get(int address) const override { return m_drive.Register(address); }
    uint64_t Requests() const override { return m_drive.RequestCount(); }

private:
    SimDrive m_drive;
    // Holds a reference to m_drive, so it must be declared after it: members are destroyed in
    // reverse order, and the server goes first.
    SimDriveServer m_server{m_drive};
    std::string m_path;
};

// A libmodbus slave on the master end of a pseudo-terminal, with ardelctl on the slave end. No
// motor model moves its registers, so they keep the values set here until a command writes them.
class LibmodbusTestDrive : public TestDrive {
public:
    LibmodbusTestDrive()
    {
        // Distinct values, set before the first request reaches the slave.
        for (int a = 0; a < kRegisterCount; ++a)
            m_slave.Registers()[a] = static_cast<uint16_t>(a * 401 + 7);
        // The words of a pair, first word first. Read as signed they are -1 and 16, which the
        // monitor test expects to join to -1 * kPairFactor + 16.
        m_slave.Registers()[kRegPosCmdFirst] = 0xFFFF;   // -1
        m_slave.Registers()[kRegPosCmdSecond] = 0x0010;  // 16
        m_slave.Registers()[kRegRealPosFirst] = 0x0102;
        m_slave.Registers()[kRegRealPosSecond] = 0xFF80;  // -128
        // Read as a signed 16-bit value this is -32768, the lowest a register can hold.
        m_slave.Registers()[kRegPosError] = 0x8000;
    }
    std::string Path() const override { return m_pty.SlavePath(); }
    // The slave's registers are unsigned; the cast gives the signed value that files and commands
    // use, so 0xFF80 comes back as -128.
    int16_t Get(int address) const override { return static_cast<int16_t>(m_registers[address]); }
    uint64_t Requests() const override { return m_slave.Served(); }

private:
    PtyPair m_pty;
    // The order of these three members matters: the slave takes its descriptor from m_pty, and
    // m_registers points into the slave. Destruction runs the other way, so the slave is gone
    // before the terminal closes.
    LibmodbusSlave m_slave{m_pty.MasterFd()};
    uint16_t* m_registers = m_slave.Registers();
};

// Command line for the built program, run as a separate process. The text goes through a shell, so
// arguments with spaces need quotes of their own.
std::string Ctl(const std::string& args)
{
    return std::string(ARDELCTL_PATH) + " " + args;
}

// Returns the whole file as text. A file that cannot be opened gives an empty string, the same as
// an empty file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's rows as a standard CSV reader sees them.
nlohmann::json ParseCsv(const std::string& path)
{
    CommandRun r = RunCommand(
        "python3 -c 'import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
        "newline=\"\")))))' " +
        path);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0 ? nlohmann::json::parse(r.out) : nlohmann::json::array();
}

// Each test runs once per drive named in the instantiation below. Commands go two ways: Run()
// calls the command code in this process, while RunCommand(Ctl(...)) starts the real program. Both
// open the drive's port anew, and a port already open is refused as busy, so one has to finish
// before the next begins.
class ParameterCommands : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The parameter is a C string; wrapping it compares the text, where == on two pointers
        // would compare addresses.
        if (std::string(GetParam()) == "sim")
            drive = std::make_unique<SimTestDrive>();
        else
            drive = std::make_unique<LibmodbusTestDrive>();
        ASSERT_FALSE(drive->Path().empty());
        char dir[] = "/tmp/ardel-files-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override
    {
        // Tests leave differing sets of files behind, links among them, so the directory is
        // removed with its contents. rm takes away a link itself, not what it points to.
        std::string cmd = "rm -rf " + m_dir;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string File(const std::string& name) const { return m_dir + "/" + name; }
    // Ends in a space so that a verb can be appended directly.
    std::string Port() const { return "--port " + drive->Path() + " "; }

    // A command run in this process on a session of its own, as ardelctl runs it.
    int Run(std::vector<std::string> args, std::string* out = nullptr)
    {
        // Must come before argv is built: argv holds pointers into these strings, and an insert
        // afterwards would move them and leave the pointers dangling.
        args.insert(args.begin(), {"ardelctl", "--port", drive->Path()});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        ctl::CommandLine cmd;
        std::string error;
        EXPECT_TRUE(ctl::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, error)) << error;
        std::ostringstream o, e;
        ctl::PreparedCommand prepared;
        // Preparation comes before the session exists. A status other than 0 is returned without
        // the port being opened, so a command refused here never reaches the drive.
        int status = ctl::PrepareCommand(cmd, prepared, e);
        if (status == 0) {
            // Lives only in this block, so the session is gone before Run returns and the next
            // command can open the same port.
            CDriveSession session;
            std::string why;
            EXPECT_TRUE(session.Open(drive->Path(), kDefaultBaud, 2, why)) << why;
            EXPECT_EQ(session.CheckLink(), CDriveSession::Result::Ok);  // as ardelctl does first
            status = ctl::RunParameterCommand(session, cmd, prepared, o, e);
        }
        // Standard output first, then standard error, whatever order they were written in.
        // DiffJson relies on this.
        if (out)
            *out = o.str() + e.str();
        return status;
    }

    // Runs diff --json and hands back both the document and the exit status, since a difference is
    // told by each of them.
    nlohmann::json DiffJson(const std::string& file, int& status)
    {
        std::string out;
        status = Run({"diff", file, "--json"}, &out);
        // Messages from standard error follow the document, so the text is cut after its last
        // closing brace. With no brace at all, npos + 1 wraps to 0 and parsing the empty text
        // throws, which fails the test.
        return nlohmann::json::parse(out.substr(0, out.rfind('}') + 1));
    }

    std::unique_ptr<TestDrive> drive;
    std::string m_dir;
};

TEST_P(ParameterCommands, SaveDiffChangeAndRestoreRoundTrip)
{
    const std::string saved = File("drive.json");
    std::string out;
    ASSERT_EQ(Run({"save", saved}, &out), 0) << out;

    // The file holds what the drive holds, register by register.
    ParameterFile file;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadParameterFile(saved, file, errors)) << errors[0];
    ASSERT_EQ(file.registers.size(), ScreenWrittenRegisters().size());
    for (const ParameterEntry& e : file.registers)
        EXPECT_EQ(e.value, drive->Get(e.address)) << e.address;
    EXPECT_EQ(file.port, drive->Path());
    EXPECT_EQ(file.baud, kDefaultBaud);

    // A drive just saved shows no difference.
    int status = -1;
    nlohmann::json diff = DiffJson(saved, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(diff["compared"], ScreenWrittenRegisters().size());
    EXPECT_TRUE(diff["differences"].empty()) << diff.dump();

    // One register changed on the drive shows exactly that one.
    const int16_t was = drive->Get(kRegVelLimit);
    const int16_t changed = static_cast<int16_t>(was ^ 0x0155);
    CommandRun write =
        RunCommand(Ctl(Port() + "write " + std::to_string(kRegVelLimit) + "=" + std::to_string(changed)));
    ASSERT_EQ(write.status, 0) << write.out;
    diff = DiffJson(saved, status);
    EXPECT_EQ(status, ctl::kExitDiffers);
    ASSERT_EQ(diff["differences"].size(), 1u) << diff.dump();
    EXPECT_EQ(diff["differences"][0]["address"], kRegVelLimit);
    EXPECT_EQ(diff["differences"][0]["name"], RegisterNameOf(kRegVelLimit));
    EXPECT_EQ(diff["differences"][0]["file"], was);
    EXPECT_EQ(diff["differences"][0]["drive"], changed);

    // A dry run writes nothing; the restore writes that one and reads it back.
    ASSERT_EQ(Run({"restore", saved, "--dry-run"}, &out), 0) << out;
    EXPECT_EQ(drive->Get(kRegVelLimit), changed);
    ASSERT_EQ(Run({"restore", saved}, &out), 0) << out;
    EXPECT_NE(out.find(std::to_string(kRegVelLimit) + " Vel Limit: " + std::to_string(changed) + " -> " +
                       std::to_string(was) + " held"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("restored 1 of 1"), std::string::npos) << out;
    EXPECT_EQ(drive->Get(kRegVelLimit), was);
    diff = DiffJson(saved, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(diff["differences"].empty());
}

TEST_P(ParameterCommands, RestoreLeavesTheDriveAsTheFileSays)
{
    ParameterFile wanted;
    // 30 registers in steps of 2179 run from -32768 to 30423, so every value is different, fits in
    // 16 bits, and both signs are covered. A value written to the wrong register would show.
    int v = -32768;
    for (int a : ScreenWrittenRegisters()) {
        wanted.registers.push_back({a, v});
        v += 2179;
    }
    std::string error;
    const std::string path = File("wanted.json");
    ASSERT_TRUE(SaveParameterFile(path, wanted, false, error)) << error;
    std::string out;
    ASSERT_EQ(Run({"restore", path}, &out), 0) << out;
    for (const ParameterEntry& e : wanted.registers)
        EXPECT_EQ(drive->Get(e.address), e.value) << e.address;
    int status = -1;
    EXPECT_TRUE(DiffJson(path, status)["differences"].empty());
    EXPECT_EQ(status, 0);
}

TEST_P(ParameterCommands, ABadFileSendsNothingToTheDrive)
{
    ParameterFile good;
    for (int a : ScreenWrittenRegisters())
        good.registers.push_back({a, 1111});
    // Every entry holds 1111, so the last occurrence in the text is the last entry's value.
    // Replacing its four characters by 40000, above the limit of 32767, leaves the rest of the
    // file valid.
    const std::string text = FormatParameterFile(good);
    // The last entry's value is out of range: everything before it is fine.
    const std::string bad = text.substr(0, text.rfind("1111")) + "40000" + text.substr(text.rfind("1111") + 4);
    const std::string path = File("bad.json");
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // command reads it.
    std::ofstream(path) << bad;

    // Filled only for the registers compared again below; the other elements stay 0 and are not
    // looked at.
    std::array<int16_t, kRegisterCount> before{};
    for (int a : ScreenWrittenRegisters())
        before[static_cast<size_t>(a)] = drive->Get(a);
    const uint64_t requests = drive->Requests();

    for (const char* verb : {"restore", "diff"}) {
        CommandRun r = RunCommand(Ctl(Port() + verb + " " + path));
        EXPECT_EQ(r.status, ctl::kExitUsage) << r.out;
        EXPECT_NE(r.out.find("40000 is not an integer from -32768 to 32767"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("nothing was sent"), std::string::npos) << r.out;
    }
    // An equal count means that not even the link check went out: the file was rejected before the
    // port was used.
    EXPECT_EQ(drive->Requests(), requests);
    for (int a : ScreenWrittenRegisters())
        EXPECT_EQ(drive->Get(a), before[static_cast<size_t>(a)]) << a;
}

// Files as a careless or hostile hand makes them: ardelctl refuses each with
// exit status 2 and a message, never with a crash, and sends nothing.
TEST_P(ParameterCommands, AHostileFileIsRefusedWithItsFaultsCounted)
{
    ParameterFile good;
    good.baud = 57600;
    for (int a : ScreenWrittenRegisters())
        good.registers.push_back({a, 1111});
    const std::string text = FormatParameterFile(good);
    const auto replaced = [&](const std::string& with) {
        return text.substr(0, text.rfind("1111")) + with + text.substr(text.rfind("1111") + 4);
    };
    std::string fifty;
    for (int i = 0; i < 50; ++i)
        fifty += std::string(i ? "," : "") + "0";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"2^64 - 1", replaced("18446744073709551615"), {"18446744073709551615 is not an integer from -32768 to 32767"}},
        {"overflowing value", replaced("1e400"), {"number overflow parsing '1e400'"}},
        {"overflowing baud",
         std::string(text).replace(text.find("57600"), 5, "1e999"),
         {"number overflow parsing '1e999'"}},
        {"a 900 KB unknown key",
         std::string(text).insert(1, "\"" + std::string(900 * 1024, 'k') + "\": 1,"),
         {"ardelctl: " + File("hostile.json") + ": " + std::string(77, 'k') + "...: unknown key\n"}},
        {"-2^63 - 1",
         replaced("-9223372036854775809"),
         {"-9223372036854775809 is not an integer from -32768 to 32767"}},
        {"fifty faults",
         "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"screens\", \"registers\": [" + fifty + "]}",
         {"registers[0]: is not an object", "registers[19]: is not an object", "ardelctl: and 30 more\n"}},
    };
    const std::string path = File("hostile.json");
    const uint64_t requests = drive->Requests();
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::trunc) << c.text;
        CommandRun r = RunCommand(Ctl(Port() + "restore " + path));
        EXPECT_EQ(r.status, ctl::kExitUsage) << c.what << "\n" << r.out;
        for (const std::string& part : c.shown)
            EXPECT_NE(r.out.find(part), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("nothing was sent"), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("registers[20]"), std::string::npos) << c.what;
    }
    EXPECT_EQ(drive->Requests(), requests);
}

// The file is one document in a regular file: a second document behind a NUL
// byte, or a named pipe (whose open() waits for a writer), is refused with
// exit status 2 before the drive is asked anything, by restore and diff alike.
TEST_P(ParameterCommands, OnlyARegularFileOfOneDocumentIsUsed)
{
    ParameterFile first, second;
    for (int a : ScreenWrittenRegisters()) {
        first.registers.push_back({a, 1111});
        second.registers.push_back({a, 2222});
    }
    const std::string document = FormatParameterFile(first);
    struct Case {
        const char* what;
        bool fifo;
        std::string contents;
        std::string reason;
    };
    const Case cases[] = {
        {"a second document behind a NUL byte", false, document + std::string(1, '\0') + FormatParameterFile(second),
         "bytes after the end of the document at offset " + std::to_string(document.size())},
        {"a named pipe", true, document, "not a regular file (a named pipe)"},
    };
    const uint64_t requests = drive->Requests();
    for (const Case& c : cases) {
        for (const char* verb : {"restore", "diff"}) {
            const std::string path = File(std::string(verb) + ".json");
            ::unlink(path.c_str());
            std::unique_ptr<CFifoFeeder> fifo;
            if (c.fifo) {
                fifo = std::make_unique<CFifoFeeder>(path, c.contents);
                ASSERT_TRUE(fifo->Made()) << c.what;
            } else {
                std::ofstream(path, std::ios::binary) << c.contents;
            }
            CommandRun r = RunCommand(Ctl(Port() + verb + " " + path));
            if (fifo) {
                fifo->Stop();
                EXPECT_FALSE(fifo->Opened()) << c.what << ", " << verb;
            }
            EXPECT_EQ(r.status, ctl::kExitUsage) << c.what << ", " << verb << "\n" << r.out;
            EXPECT_NE(r.out.find(c.reason), std::string::npos) << c.what << ", " << verb << "\n" << r.out;
            EXPECT_NE(r.out.find("nothing was sent"), std::string::npos) << c.what << ", " << verb << "\n" << r.out;
        }
    }
    EXPECT_EQ(drive->Requests(), requests);
}

TEST_P(ParameterCommands, SaveKeepsAnExistingFileUnlessForced)
{
    const std::string path = File("kept.json");
    std::ofstream(path) << "precious";
    CommandRun r = RunCommand(Ctl(Port() + "save " + path));
    EXPECT_EQ(r.status, ctl::kExitUsage) << r.out;
    EXPECT_NE(r.out.find("--force"), std::string::npos) << r.out;
    // Refusing is not enough: the old content must still be there, not truncated by an early open.
    EXPECT_EQ(ReadFile(path), "precious");

    r = RunCommand(Ctl(Port() + "save " + path + " --all --force"));
    ASSERT_EQ(r.status, 0) << r.out;
    ParameterFile file;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadParameterFile(path, file, errors)) << errors[0];
    EXPECT_EQ(file.set, ParameterSet::All);
    // With --all the file has one entry for each address, not just the 30 the screens write.
    EXPECT_EQ(file.registers.size(), static_cast<size_t>(kRegisterCount));
    // The record part of a full file is never compared: diff looks at the written registers.
    r = RunCommand(Ctl(Port() + "diff " + path));
    EXPECT_EQ(r.status, 0) << r.out;
}

// save --force as a user runs it: through a symbolic link the link stays and
// its target is replaced; under a file size limit it fails with a message
// and exit status 2, and the file it was to replace stays whole.
TEST_P(ParameterCommands, SaveWritesThroughLinksAndFailsWholeUnderAFileSizeLimit)
{
    const std::string target = File("real.json");
    const std::string link = File("drive.json");
    std::ofstream(target) << "precious";
    // A relative target is resolved from the directory of the link, so this names the file beside
    // it whatever the working directory is.
    ASSERT_EQ(::symlink("real.json", link.c_str()), 0);

    // sh counts ulimit -f in blocks of 512 bytes (dash) or 1024 (bash); a file of 30 registers is larger.
    CommandRun limited = RunCommand("ulimit -f 1; exec " + Ctl(Port() + "save " + link + " --force"));
    // A write past the limit raises SIGXFSZ, which by default kills the process. An ordinary exit
    // status with the text for EFBIG shows that the program met the limit as a failed write and
    // reported it.
    EXPECT_EQ(limited.status, ctl::kExitUsage) << limited.out;
    EXPECT_NE(limited.out.find(link + ": cannot be written (" + std::strerror(EFBIG) + ")"), std::string::npos)
        << limited.out;
    EXPECT_EQ(ReadFile(target), "precious");
    // -A lists names starting with a dot as well, so a half-written temporary file left in the
    // directory would show up here.
    CommandRun names = RunCommand("ls -A " + m_dir);
    EXPECT_EQ(names.out, "drive.json\nreal.json\n");

    CommandRun saved = RunCommand(Ctl(Port() + "save " + link + " --force"));
    ASSERT_EQ(saved.status, 0) << saved.out;
    struct stat st {};
    // lstat looks at the link itself; stat would follow it to real.json, and the check for a link
    // could not succeed.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    ParameterFile file;
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadParameterFile(target, file, errors)) << errors[0];
    EXPECT_EQ(file.registers.size(), ScreenWrittenRegisters().size());
    names = RunCommand("ls -A " + m_dir);
    EXPECT_EQ(names.out, "drive.json\nreal.json\n");
}

// save as a user runs it under a umask: a new file has what the umask leaves
// of 0666, a file replaced with --force keeps its own permissions.
TEST_P(ParameterCommands, SaveGivesTheUmasksPermissionsOrKeepsTheReplacedFiles)
{
    struct Case {
        const char* what;
        const char* umask;
        int oldMode;  // -1: no file yet
        mode_t expected;
    };
    const Case cases[] = {
        {"new, umask 077", "077", -1, 0600},
        {"new, umask 002", "002", -1, 0664},
        {"replaces 0640 under umask 022", "022", 0640, 0640},
        {"replaces 0666 under umask 077", "077", 0666, 0666},
    };
    const std::string path = File("mode.json");
    for (const Case& c : cases) {
        ::unlink(path.c_str());
        if (c.oldMode >= 0) {
            std::ofstream(path) << "old";
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.oldMode)), 0) << c.what;
        }
        CommandRun r = RunCommand(std::string("umask ") + c.umask + "; exec " +
                                  Ctl(Port() + "save " + path + (c.oldMode >= 0 ? " --force" : "")));
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.what << std::oct << ": mode " << (st.st_mode & 07777);
    }
}

// A folder save cannot write in is refused before the drive is asked anything,
// with the text a failed write gives and without a --force hint, which would
// change nothing. Permissions do not hold for root: the read-only folder is
// then left out.
TEST_P(ParameterCommands, SaveRefusesAFolderItCannotWriteBeforeAskingTheDrive)
{
    const std::string readOnly = File("read-only");
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0755), 0);
    std::ofstream(readOnly + "/old.json") << "old";
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
    struct Case {
        const char* what;
        std::string path;
        const char* flags;
        int error;
        bool asRoot;
    };
    const Case cases[] = {
        {"missing folder", File("missing/new.json"), "", ENOENT, true},
        {"missing folder, --force", File("missing/new.json"), " --force", ENOENT, true},
        {"read-only folder", readOnly + "/new.json", "", EACCES, false},
        {"read-only folder, replacing", readOnly + "/old.json", " --force", EACCES, false},
    };
    const uint64_t requests = drive->Requests();
    for (const Case& c : cases) {
        if (::geteuid() == 0 && !c.asRoot)
            continue;
        CommandRun r = RunCommand(Ctl(Port() + "save " + c.path + c.flags));
        EXPECT_EQ(r.status, ctl::kExitUsage) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out, "ardelctl: " + c.path + ": cannot be written (" + std::strerror(c.error) + ")\n") << c.what;
    }
    EXPECT_EQ(drive->Requests(), requests);
    EXPECT_EQ(ReadFile(readOnly + "/old.json"), "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0755), 0);
}

INSTANTIATE_TEST_SUITE_P(Drives, ParameterCommands, ::testing::Values("sim", "libmodbus"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The monitor's samples against fixed registers: each CSV value is what the
// register image gives for that signal.
TEST(MonitorCsv, ValuesAreTheSamplesOfTheRegisterImage)
{
    LibmodbusTestDrive drive;
    char dir[] = "/tmp/ardel-monitor-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string csv = std::string(dir) + "/m.csv";
    // Standard error (a lost tick on a loaded machine) goes to the output, not into the file.
    CommandRun r = RunCommand("{ " +
                              Ctl("--port " + drive.Path() +
                                  " monitor 'Pos Cmd' 'Real Pos' 'Pos Error' real-vel 'Real Vel' 'Test data2'"
                                  " --period 100 --duration 1.0 > " +
                                  csv) +
                              "; }");
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json rows = ParseCsv(csv);
    ASSERT_GE(rows.size(), 3u) << ReadFile(csv);
    EXPECT_EQ(rows[0],
              nlohmann::json({"time_ms", "Pos Cmd", "Real Pos", "Pos Error", "Real Vel", "Real Vel", "Test data2"}));
    std::array<int16_t, kRegisterCount> image{};
    for (int a = 0; a < kRegisterCount; ++a)
        image[static_cast<size_t>(a)] = drive.Get(a);
    const std::vector<MonitorSignal> signals = {MonitorSignal::PosCmd,   MonitorSignal::RealPos,
                                                MonitorSignal::PosError, MonitorSignal::RealVel,
                                                MonitorSignal::RealVel,  MonitorSignal::TestData2};
    EXPECT_EQ(SampleOf(MonitorSignal::PosCmd, image), -1 * kPairFactor + 16);
    long long last = -1;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), signals.size() + 1) << rows[i].dump();
        const long long t = std::stoll(rows[i][0].get<std::string>());
        EXPECT_GT(t, last);
        EXPECT_LT(t, 1000);
        last = t;
        for (size_t c = 0; c < signals.size(); ++c)
            EXPECT_EQ(std::stol(rows[i][c + 1].get<std::string>()), SampleOf(signals[c], image))
                << "row " << i << " column " << c + 1;
    }
    std::remove(csv.c_str());
    ::rmdir(dir);
}

// A repeat between the two words of a pair: the motor moves while the
// second word's answer is lost, so the first word read is of an older moment.
// That sample is left out (an empty cell, counted on stderr), never joined.
TEST(MonitorCsv, APairWithARepeatBetweenItsWordsIsLeftOutNotJoined)
{
    PtyPair pty;
    std::atomic<int> asked{0};
    LibmodbusSlave slave(pty.MasterFd(), [&slave, &asked](int function, int address) {
        if (function != kFuncReadHolding || address != kRegPosCmdSecond || ++asked != 3)
            return true;
        slave.Registers()[kRegPosCmdFirst] = 11;
        slave.Registers()[kRegPosCmdSecond] = 5;
        return false;
    });
    slave.Set(kRegPosCmdFirst, 10);
    slave.Set(kRegPosCmdSecond, 0);
    char dir[] = "/tmp/ardel-monitor-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string csv = std::string(dir) + "/m.csv";
    CommandRun r = RunCommand(
        "{ " + Ctl("--port " + pty.SlavePath() + " monitor 'Pos Cmd' 'Real Vel' --period 100 --duration 1.2 > " + csv) +
        "; }");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string text = ReadFile(csv);
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time_ms,Pos Cmd,Real Vel");
    int empty = 0, before = 0, after = 0;
    while (std::getline(lines, line)) {
        const auto first = line.find(',');
        const auto second = line.find(',', first + 1);
        ASSERT_NE(second, std::string::npos) << line;
        const std::string pos = line.substr(first + 1, second - first - 1);
        EXPECT_FALSE(line.substr(second + 1).empty()) << "a one-word signal is whole: " << line;
        if (pos.empty())
            ++empty;
        else if (std::stol(pos) == JoinPair(10, 0))
            ++before;
        else if (std::stol(pos) == JoinPair(11, 5))
            ++after;
        else
            ADD_FAILURE() << "a torn sample: " << line;
    }
    EXPECT_EQ(empty, 1) << text;
    EXPECT_GE(before, 1) << text;
    EXPECT_GE(after, 1) << text;
    EXPECT_NE(r.out.find("ardelctl: left out 1 sample of two-word signals"), std::string::npos) << r.out;
    std::remove(csv.c_str());
    ::rmdir(dir);
}

// Ctrl-C ends the monitor between two samples: status 0, every row whole.
TEST(MonitorCsv, CtrlCEndsTheStreamCleanly)
{
    SimTestDrive drive;
    char dir[] = "/tmp/ardel-monitor-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string csv = std::string(dir) + "/m.csv";
    pid_t pid = fork();
    if (pid == 0) {
        // The child opens the file itself and runs ardelctl without a shell, so pid is ardelctl's
        // own and the signal below goes straight to it.
        int fd = ::open(csv.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        execl(ARDELCTL_PATH, ARDELCTL_PATH, "--port", drive.Path().c_str(), "monitor", "Pos Cmd", "Real Vel",
              "--period", "10", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit ends the child at once, without running the test
        // program's exit handlers a second time.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Counts line ends, the header's included, so 6 means at least five samples. Waiting for them
    // means the signal arrives while the stream is running and not during start-up.
    auto rowsWritten = [&] {
        const std::string text = ReadFile(csv);
        return std::count(text.begin(), text.end(), '\n');
    };
    EXPECT_TRUE(WaitUntil([&] { return rowsWritten() >= 6; }, 20000)) << ReadFile(csv);
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process ended by SIGINT's default action would show as signalled; a normal exit means
    // ardelctl handled it.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = ReadFile(csv);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const nlohmann::json rows = ParseCsv(csv);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0], nlohmann::json({"time_ms", "Pos Cmd", "Real Vel"}));
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].size(), 3u) << rows[i].dump();
    std::remove(csv.c_str());
    ::rmdir(dir);
}

TEST(ArdelctlJson, ReadAndSweepPrintOneDocument)
{
    SimTestDrive drive;
    CommandRun r = RunCommand(Ctl("--port " + drive.Path() + " read 64 128 --json"));
    ASSERT_EQ(r.status, 0) << r.out;
    // Parsing throws on text before or after the document, so this also checks that nothing else
    // was printed.
    nlohmann::json doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["registers"].size(), 2u);
    EXPECT_EQ(doc["registers"][0]["address"], kRegPp);
    EXPECT_EQ(doc["registers"][0]["name"], "Pp");
    EXPECT_EQ(doc["registers"][0]["value"], drive.Get(kRegPp));
    // 128 is the address the link check reads. It is listed, but its value is null and not a
    // number that could be taken for a reading.
    EXPECT_TRUE(doc["registers"][1]["value"].is_null());

    r = RunCommand(Ctl("--port " + drive.Path() + " sweep --json"));
    ASSERT_EQ(r.status, 0) << r.out;
    doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["registers"].size(), static_cast<size_t>(kRegisterCount));
    for (int a = 0; a < kRegisterCount; ++a) {
        EXPECT_EQ(doc["registers"][a]["address"], a);
        // Registers without a name are still listed, with null, so the array index stays equal to
        // the address.
        if (!RegisterNameOf(a)) {
            EXPECT_TRUE(doc["registers"][a]["name"].is_null());
        }
    }
}

}  // namespace

namespace {

// A drive that leaves chosen requests unanswered, for reports of writes whose
// answers were lost. Its registers start at values no test file holds.
class ScriptedDrive {
public:
    // The filter gets the function and address of each request, and false leaves it unanswered.
    // The registers are filled here, before a command can be started on the port: register 65
    // starts at 1065, for example.
    explicit ScriptedDrive(LibmodbusSlave::AnswerFilter answer) : m_slave(m_pty.MasterFd(), std::move(answer))
    {
        for (int a = 0; a < kRegisterCount; ++a)
            m_slave.Registers()[a] = static_cast<uint16_t>(a + 1000);
    }
    std::string Port() const { return "--port " + m_pty.SlavePath() + " "; }
    int16_t Get(int address) { return static_cast<int16_t>(m_slave.Registers()[address]); }

private:
    // Declared before the slave, which takes its descriptor from it.
    PtyPair m_pty;
    LibmodbusSlave m_slave;
};

// Picks the lines that contain the text anywhere, in their printed order and without line ends.
// Callers that mean one register must also check how the line begins.
std::vector<std::string> LinesWith(const std::string& out, const std::string& part)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Modbus function code for writing a single register.
constexpr int kFunctionWrite = 6;

constexpr int kFunctionRead = 3;

// Each register is written and read back before the next is sent. The one
// whose write or read-back goes unanswered ends the run; those after it are
// never sent (the link gave up first) and are not taken.
struct LostAnswerCase {
    const char* name;
    int function;  // of the request to 65 left unanswered
    std::vector<std::string> lines;
    const char* counts;
    int16_t drive65;  // what the drive then holds
};

TEST(WriteReports, EachRegisterKeepsItsOwnOutcome)
{
    const std::vector<LostAnswerCase> cases = {
        {"65's write unanswered",
         kFunctionWrite,
         {"64 100 held (reads 100)\n", "65 200 not taken: no answer\n", "66 300 not taken: no answer\n"},
         "1 of 3 held, 0 written but not read back, 2 not taken",
         1065},
        {"65's read-back unanswered",
         kFunctionRead,
         {"64 100 held (reads 100)\n", "65 200 written, not read back\n", "66 300 not taken: no answer\n"},
         "1 of 3 held, 1 written but not read back, 1 not taken",
         200},
    };
    for (const LostAnswerCase& c : cases) {
        ScriptedDrive drive([&](int function, int address) { return !(function == c.function && address == 65); });
        CommandRun r = RunCommand(Ctl(drive.Port() + "write 64=100 65=200 66=300"));
        EXPECT_EQ(r.status, ctl::kExitDrive) << c.name << "\n" << r.out;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.out.find(line), std::string::npos) << c.name << ": " << line << r.out;
        EXPECT_NE(r.out.find(c.counts), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(drive.Get(64), 100) << c.name;
        EXPECT_EQ(drive.Get(65), c.drive65) << c.name;
        EXPECT_EQ(drive.Get(66), 1066) << c.name;
    }
}

// The drive takes 14 writes of a restore and then answers nothing more, as
// when the line is cut: the report and its counts say what it took. Each
// write is read back before the next: 13 hold, the 14th is not read back.
TEST(RestoreReports, WritesTheDriveTookBeforeTheLineFailedAreReportedWritten)
{
    std::atomic<int> writesAnswered{0};
    ScriptedDrive drive([&](int function, int) {
        if (writesAnswered.load() >= 14)
            return false;
        if (function == kFunctionWrite)
            ++writesAnswered;
        return true;
    });
    ParameterFile file;
    int v = -30000;
    for (int a : ScreenWrittenRegisters()) {
        file.registers.push_back({a, v});
        v += 1999;
    }
    char dir[] = "/tmp/ardel-restore-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/wanted.json";
    std::string error;
    ASSERT_TRUE(SaveParameterFile(path, file, false, error)) << error;

    CommandRun r = RunCommand(Ctl(drive.Port() + "restore " + path));
    EXPECT_EQ(r.status, ctl::kExitDrive) << r.out;
    EXPECT_EQ(LinesWith(r.out, " held").size(), 13u) << r.out;
    EXPECT_EQ(LinesWith(r.out, " written, not read back").size(), 1u) << r.out;
    EXPECT_EQ(LinesWith(r.out, " not taken: no answer").size(), 16u) << r.out;
    EXPECT_NE(r.out.find("restored 13 of 30 registers from " + path + " (1 written but not read back, 16 not taken)"),
              std::string::npos)
        << r.out;
    // Each register's line says what the drive holds: taken (held or
    // written) exactly where it holds the file's value.
    for (const ParameterEntry& e : file.registers) {
        const std::string head = std::to_string(e.address) + " ";
        bool reportedWritten = false;
        for (const std::string& line : LinesWith(r.out, " -> " + std::to_string(e.value) + " "))
            reportedWritten = reportedWritten ||
                              (line.rfind(head, 0) == 0 &&
                               (line.find(" written") != std::string::npos || line.find(" held") != std::string::npos));
        EXPECT_EQ(drive.Get(e.address) == e.value, reportedWritten) << e.address;
    }
    std::remove(path.c_str());
    ::rmdir(dir);
}

}  // namespace

namespace {

// The simulated drive hangs the line up in the middle of a restore: every
// register reported taken (held, or written and not read back) holds its
// new value, and at most the one write in flight when the line went took
// effect without being reported.
TEST(RestoreReports, AHangUpMidRestoreReportsWhatTheDriveTook)
{
    SimDrive drive;
    SimDriveServer server{drive};
    const std::string port = server.OpenPty();
    ASSERT_FALSE(port.empty());
    server.Start();

    ctl::PreparedCommand prepared;
    int v = -30000;
    for (int a : ScreenWrittenRegisters()) {
        prepared.file.registers.push_back({a, v});
        v += 1999;
    }
    ctl::CommandLine cmd;
    cmd.verb = ctl::Verb::Restore;
    cmd.file = "wanted.json";
    CDriveSession session;
    std::string why;
    ASSERT_TRUE(session.Open(port, kDefaultBaud, 2, why)) << why;
    ASSERT_EQ(session.CheckLink(), CDriveSession::Result::Ok);

    // The link check, 30 reads of the comparison, then 7 registers, each a
    // write and its read-back. Each answer takes 2 ms: the hang-up must come
    // while some are still to go, however late this thread gets to run.
    server.Faults().delayMs = 2;
    server.Faults().delayAddress = -1;
    const uint64_t hangUpAt = drive.RequestCount() + 30 + 14;
    std::atomic<bool> done{false};
    std::thread cutter([&] {
        while (!done && drive.RequestCount() < hangUpAt)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        server.HangUp();
    });
    std::ostringstream out, err;
    const int status = ctl::RunParameterCommand(session, cmd, prepared, out, err);
    done = true;
    cutter.join();

    EXPECT_EQ(status, ctl::kExitDrive) << out.str() << err.str();
    const std::vector<std::string> held = LinesWith(out.str(), " held");
    const std::vector<std::string> written = LinesWith(out.str(), " written, not read back");
    EXPECT_LE(written.size(), 1u) << out.str();  // only the register in hand goes unread
    std::vector<std::string> taken = held;
    taken.insert(taken.end(), written.begin(), written.end());
    EXPECT_GE(taken.size(), 7u) << out.str();
    EXPECT_LT(taken.size(), 30u) << out.str();
    size_t taking = 0;
    for (const ParameterEntry& e : prepared.file.registers) {
        bool reported = false;
        for (const std::string& line : taken)
            reported = reported || line.rfind(std::to_string(e.address) + " ", 0) == 0;
        if (reported) {
            EXPECT_EQ(drive.Register(e.address), e.value) << e.address;
        }
        taking += drive.Register(e.address) == e.value;
    }
    EXPECT_LE(taking, taken.size() + 1) << out.str();
    EXPECT_NE(out.str().find("restored " + std::to_string(held.size()) + " of 30 registers from wanted.json (" +
                             std::to_string(written.size()) + " written but not read back, " +
                             std::to_string(30 - taken.size()) + " not taken)"),
              std::string::npos)
        << out.str();
}

}  // namespace
