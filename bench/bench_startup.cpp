// Start-up of the window beside a minimal Qt 6 window: each program is started
// as its own process on the X display in $DISPLAY (an Xvfb), and timed from
// the spawn to the first MapNotify of its main window; its resident set size
// (VmRSS) is read at that map and 2 s later, then the process is ended. The
// two take turns run by run, the one that starts alternating.
//   bench_startup [--runs N]   (default 15 runs of each; medians and ranges)
//   bench_startup --help
// ardel-servo runs with --no-settings, ARDEL_NO_SYSTEM_PORTS=1 and a fresh HOME
// and lock directory, so that no port opens and no other copy is found. Without
// a port it shows "Not Found Port" before its window; the bench closes that box
// as soon as it is mapped (WM_DELETE_WINDOW, as the close box would), so the
// time to the main window includes the box's own start and its closing.
#include "BenchCommandLine.h"
#include "app/AppTexts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMapTimeoutMs = 20000;
constexpr int kSettleMs = 2000;

double MsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// VmRSS in kB; < 0 when the process is gone.
long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A window can be destroyed between its MapNotify and our property reads.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Which window is whose: every top-level window Qt maps carries _NET_WM_PID
// (set before the map, with the client's own pid), and its title is set
// before the map too. Matching the pid is robust against other clients on the
// display and against Qt's own helper windows; the title then tells the main
// window from a message box of the same process. Menus and tooltips are
// override-redirect and skipped before this.
struct WindowReader {
    Display* display;
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8Atom = XInternAtom(display, "UTF8_STRING", False);
    Atom protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);

    long Pid(Window w) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 32 && count == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    std::string Title(Window w) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display, w, nameAtom, 0, 1024, False, utf8Atom, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 8)
            title.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        return title;
    }

    void AskToClose(Window w) const
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = protocolsAtom;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(deleteAtom);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, w, False, NoEventMask, &ev);
        XFlush(display);
    }
};

struct Program {
    const char* name;
    std::vector<std::string> args;
    std::string mainTitlePrefix;  // the main window's title begins with it
    bool ardelEnvironment;        // no system ports, own lock directory
};

struct Run {
    bool ok = false;
    double mapMs = 0;
    double firstMapMs = 0;  // any top-level window of the process, a message box included
    double rssAtMapMb = 0;
    double rssLaterMb = 0;
    int boxes = 0;  // other windows of the process mapped (and closed) before the main one
};

std::vector<std::string> Environment(const Program& program, const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        for (const char* drop : {"HOME=", "QT_QPA_PLATFORM=", "ARDEL_NO_SYSTEM_PORTS=", "ARDEL_LOCK_DIR="})
            if (entry.rfind(drop, 0) == 0)
                goto skip;
        env.push_back(entry);
    skip:;
    }
    env.push_back("HOME=" + home);
    env.push_back("QT_QPA_PLATFORM=xcb");
    if (program.ardelEnvironment) {
        env.push_back("ARDEL_NO_SYSTEM_PORTS=1");
        env.push_back("ARDEL_LOCK_DIR=" + home);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

void EndProcess(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Waits for events until `deadline`; returns true once the main window of
// `pid` is mapped (its time in `mapped`), false on timeout or exit.
bool WaitForMainMap(Display* display, const WindowReader& reader, pid_t pid, const std::string& prefix, Run& run,
                    Clock::time_point& first, Clock::time_point& mapped)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kMapTimeoutMs);
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent ev;
            XNextEvent(display, &ev);
            if (ev.type != MapNotify || ev.xmap.override_redirect)
                continue;
            const Window w = ev.xmap.window;
            const Clock::time_point when = Clock::now();
            if (reader.Pid(w) != pid)
                continue;
            if (run.boxes == 0)
                first = when;
            if (reader.Title(w).rfind(prefix, 0) == 0) {
                mapped = when;
                return true;
            }
            ++run.boxes;
            reader.AskToClose(w);
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 50);
    }
    return false;
}

Run RunOnce(Display* display, const WindowReader& reader, const Program& program)
{
    Run run;
    char pattern[] = "/tmp/bench-startup-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (!home)
        return run;
    std::vector<std::string> args = program.args;
    std::vector<std::string> env = Environment(program, home);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    // Drop what earlier runs left queued; the root window's substructure
    // events were selected once, before any spawn.
    XSync(display, True);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        Clock::time_point first, mapped;
        if (WaitForMainMap(display, reader, pid, program.mainTitlePrefix, run, first, mapped)) {
            run.mapMs = MsBetween(start, mapped);
            run.firstMapMs = MsBetween(start, first);
            const long atMap = ResidentKb(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
            const long later = ResidentKb(pid);
            run.ok = atMap > 0 && later > 0;
            run.rssAtMapMb = static_cast<double>(atMap) / 1024.0;
            run.rssLaterMb = static_cast<double>(later) / 1024.0;
        }
        EndProcess(pid);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return run;
}

// The simulated drive for the run on a drive: a child process serving a
// pseudo-terminal, whose path it prints on its first line.
struct DriveProcess {
    pid_t pid = 0;
    std::string pty;
};

DriveProcess StartDrive()
{
    DriveProcess drive;
    int out[2];
    if (pipe(out) != 0)
        return drive;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string path = DRIVE_SIM_PATH;
    char* argv[] = {path.data(), nullptr};
    const int spawned = posix_spawn(&drive.pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        drive.pid = 0;
        return drive;
    }
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        drive.pty += c;
    close(out[0]);
    return drive;
}

struct Figures {
    double median = 0, min = 0, max = 0;
};

Figures Summarize(std::vector<double> values)
{
    Figures f;
    if (values.empty())
        return f;
    std::sort(values.begin(), values.end());
    f.median = values[values.size() / 2];
    f.min = values.front();
    f.max = values.back();
    return f;
}

std::string Range(const Figures& f)
{
    char text[96];
    std::snprintf(text, sizeof text, "%8.1f (%6.1f-%6.1f)", f.median, f.min, f.max);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    CLI::App cli{"", "bench_startup"};
    cli.footer(
        "Starts ardel-servo without a port, ardel-servo on a simulated drive's pseudo-terminal and\n"
        "a minimal Qt window N times each on the X display in $DISPLAY (an Xvfb) and prints, side\n"
        "by side, the time from the spawn to the first map of the main window and the resident set\n"
        "size at that map and 2 s later.");
    bench::Within(cli.add_option("--runs", runs, "runs of each program (default 15)"), 1, INT_MAX)->type_name("N");
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) {
        std::fprintf(stderr, "bench_startup: DISPLAY is not set; start an Xvfb (Xvfb :66 &) and set DISPLAY=:66\n");
        return 2;
    }
    Display* display = XOpenDisplay(displayName);
    if (!display) {
        std::fprintf(stderr, "bench_startup: cannot open the X display %s\n", displayName);
        return 2;
    }
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const WindowReader reader{display};

    const DriveProcess drive = StartDrive();
    if (drive.pty.empty()) {
        std::fprintf(stderr, "bench_startup: the simulated drive %s did not start\n", DRIVE_SIM_PATH);
        if (drive.pid > 0)
            EndProcess(drive.pid);
        return 2;
    }
    // The minimal window last: the ratios are to it.
    const Program programs[] = {
        {"ardel-servo, no port", {ARDEL_SERVO_PATH, "--no-settings"}, kMainTitle, true},
        {"ardel-servo, a drive", {ARDEL_SERVO_PATH, "--no-settings", "--port", drive.pty}, kMainTitle, true},
        {"minimal Qt window", {MINIMAL_WINDOW_PATH}, "Minimal Qt window", false},
    };
    constexpr int kPrograms = 3;
    constexpr int kPeer = kPrograms - 1;
    std::vector<double> mapMs[kPrograms], firstMapMs[kPrograms], rssAtMap[kPrograms], rssLater[kPrograms];
    int failures[kPrograms] = {};
    int boxes[kPrograms] = {};
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < kPrograms; ++k) {
            const int which = (k + r) % kPrograms;
            const Run run = RunOnce(display, reader, programs[which]);
            if (!run.ok) {
                ++failures[which];
                continue;
            }
            mapMs[which].push_back(run.mapMs);
            firstMapMs[which].push_back(run.firstMapMs);
            rssAtMap[which].push_back(run.rssAtMapMb);
            rssLater[which].push_back(run.rssLaterMb);
            boxes[which] += run.boxes;
        }
    }
    XCloseDisplay(display);
    EndProcess(drive.pid);

    std::printf("Start-up on %s: median (min-max) of %d runs each\n", displayName, runs);
    std::printf("%-24s %24s %24s %24s %8s %8s\n", "", programs[0].name, programs[1].name, programs[2].name, "o/m",
                "d/m");
    const struct {
        const char* what;
        std::vector<double>* values;
    } rows[] = {
        {"spawn to main map, ms", mapMs},
        {"spawn to first map, ms", firstMapMs},
        {"RSS at map, MB", rssAtMap},
        {"RSS 2 s later, MB", rssLater},
    };
    for (const auto& row : rows) {
        Figures f[kPrograms];
        for (int k = 0; k < kPrograms; ++k)
            f[k] = Summarize(row.values[k]);
        auto ratio = [&](int k) { return f[kPeer].median > 0 ? f[k].median / f[kPeer].median : 0.0; };
        std::printf("%-24s %24s %24s %24s %8.2f %8.2f\n", row.what, Range(f[0]).c_str(), Range(f[1]).c_str(),
                    Range(f[2]).c_str(), ratio(0), ratio(1));
    }
    bool failed = false;
    for (int k = 0; k < kPrograms; ++k)
        if (failures[k]) {
            std::printf("FAILED runs of %s (no main window mapped within %d s or the process vanished): %d\n",
                        programs[k].name, kMapTimeoutMs / 1000, failures[k]);
            failed = true;
        }
    std::printf(
        "o/m, d/m = ardel-servo's median without a port, and on a simulated drive (%s), / the minimal\n"
        "window's: at or below 1.30 is the target. The first map is that of any window of the process;\n"
        "other windows mapped before the main one were closed by the bench: %d, %d, %d (ardel-servo shows\n"
        "\"%s\" without a port).\n",
        drive.pty.c_str(), boxes[0], boxes[1], boxes[2], kNotFoundPortText);
    return failed ? 1 : 0;
}
