#include "cli/ScanCommand.h"

#include "cli/DriveSession.h"
#include "link/LinkEvents.h"
#include "link/RegisterScheduler.h"

#include <chrono>
#include <vector>

namespace ctl {

int RunScan(const CommandLine& cmd, std::ostream& out, std::ostream& err)
{
    std::vector<int> rates(kBaudRates.begin(), kBaudRates.end());
    if (cmd.baud != 0)
        rates = {cmd.baud};
    // The link's own time-out lies beyond the try's: no repeat (and none of
    // its pause) stands between the end of a try and the next.
    const double linkTimeoutMs = 2.0 * cmd.timeoutMs + kRepeatPauseMs;
    const auto start = std::chrono::steady_clock::now();
    int found = 0, tries = 0;
    for (int baud : rates) {
        for (int slave = cmd.firstSlave; slave <= cmd.lastSlave; ++slave) {
            // A session of its own for each try: nothing of an unanswered
            // request carries over into the next.
            CDriveSession session;
            session.State().SetSlaveAddress(slave);
            std::string why;
            if (!session.Open(cmd.port, baud, cmd.lineMode, why, linkTimeoutMs)) {
                err << "ardelctl: " << why << "\n";
                return kExitPort;
            }
            ++tries;
            const CDriveSession::Result r = session.CheckLinkWithin(cmd.timeoutMs);
            if (r == CDriveSession::Result::Ok) {
                out << "--baud " << baud << " --slave " << slave << "\n" << std::flush;
                ++found;
            } else if (r == CDriveSession::Result::TwoDrives) {
                err << "ardelctl: at " << baud << " baud, two drives answer at address " << slave
                    << ": give one of them another address\n";
            } else if (r == CDriveSession::Result::Refused && !session.Refusals().empty()) {
                const int code = session.Refusals().front().code;
                err << "ardelctl: at " << baud << " baud, address " << slave
                    << " refused the link check: " << ExceptionName(code) << " (exception " << code
                    << "); not a drive of this kind?\n";
            } else if (r == CDriveSession::Result::CrcError && cmd.verbose) {
                err << "ardelctl: at " << baud << " baud, address " << slave
                    << " a damaged answer: a device may be there at another rate\n";
            } else if (r == CDriveSession::Result::PortGone) {
                err << "ardelctl: " << CDriveSession::ResultText(r) << "\n";
                return kExitDrive;
            }
        }
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (cmd.verbose)
        err << "ardelctl: " << tries << " tries in " << ms << " ms\n";
    if (found == 0) {
        err << "ardelctl: no drive answered on " << cmd.port << " (" << tries << " tries of " << cmd.timeoutMs
            << " ms)\n";
        return kExitDrive;
    }
    return 0;
}

}  // namespace ctl
