// Full register sweep (165 single-register reads) over a pseudo-terminal
// against the simulated drive: our link beside a libmodbus master, unpaced and
// with wire pacing, where the figure that matters is the share of the wire limit.
#include "cli/DriveSession.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSweeps = 5;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Exchanges per second of our link, median over the sweeps.
double OurLink(int pacingBaud)
{
    SimDrive drive;
    SimDriveServer server(drive);
    std::string path = server.OpenPty();
    server.SetWirePacing(pacingBaud);
    server.Start();
    CDriveSession session;
    std::string why;
    if (!session.Open(path, pacingBaud ? pacingBaud : 115200, 2, why)) {
        std::fprintf(stderr, "open: %s\n", why.c_str());
        return 0;
    }
    std::vector<int> all(kRegisterCount), values;
    for (int a = 0; a < kRegisterCount; ++a)
        all[a] = a;
    std::vector<double> rates;
    for (int s = 0; s < kSweeps; ++s) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = session.Read(all, values);
        if (r != CDriveSession::Result::Ok) {
            std::fprintf(stderr, "our sweep failed (%d, sweep %d) cursor %d pending %d busfree %d link %d t %.2f\n", static_cast<int>(r), s, session.Scheduler().Cursor(), session.Scheduler().PendingCount(), session.State().BusFree(), session.State().LinkFlag(), Seconds(t0));
            return 0;
        }
        rates.push_back(kRegisterCount / Seconds(t0));
    }
    return Median(rates);
}

double Libmodbus(int pacingBaud)
{
    SimDrive drive;
    SimDriveServer server(drive);
    std::string path = server.OpenPty();
    server.SetWirePacing(pacingBaud);
    server.Start();
    modbus_t* ctx = modbus_new_rtu(path.c_str(), pacingBaud ? pacingBaud : 115200, 'N', 8, 1);
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus connect failed\n");
        modbus_free(ctx);
        return 0;
    }
    std::vector<double> rates;
    for (int s = 0; s < kSweeps; ++s) {
        auto t0 = std::chrono::steady_clock::now();
        for (int a = 0; a < kRegisterCount; ++a) {
            uint16_t v;
            if (modbus_read_registers(ctx, a, 1, &v) != 1) {
                std::fprintf(stderr, "libmodbus read %d failed: %s\n", a, modbus_strerror(errno));
                break;
            }
        }
        rates.push_back(kRegisterCount / Seconds(t0));
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return Median(rates);
}

}  // namespace

int main()
{
    std::printf("Full sweep, %d single-register reads, median of %d sweeps, exchanges per second\n",
                kRegisterCount, kSweeps);
    std::printf("%-22s %12s %12s %10s %12s %10s\n", "line", "ours", "libmodbus", "ours/lib",
                "wire limit", "ours/wire");
    for (int baud : {0, 57600, 115200}) {
        double ours = OurLink(baud);
        double lib = Libmodbus(baud);
        // 8 request and 7 answer bytes of 10 bits each.
        double wire = baud ? baud / 150.0 : 0;
        std::string line = baud ? "pty paced at " + std::to_string(baud) : "pty, unpaced";
        if (baud)
            std::printf("%-22s %12.1f %12.1f %10.2f %12.1f %9.1f%%\n", line.c_str(), ours, lib, ours / lib,
                        wire, 100.0 * ours / wire);
        else
            std::printf("%-22s %12.1f %12.1f %10.2f %12s %10s\n", line.c_str(), ours, lib, ours / lib, "-", "-");
    }
    return 0;
}
