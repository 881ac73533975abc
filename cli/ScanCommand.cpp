#include "cli/ScanCommand.h"

#include "cli/DriveSession.h"
#include "link/LinkEvents.h"
#include "link/RegisterScheduler.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <utility>
#include <vector>

namespace ctl {

namespace {

// The progress line on a terminal: rewritten in place, wiped before
// anything else is printed and at the end.
class CScanProgress {
public:
    CScanProgress(std::ostream& err, bool shown) : m_err(err), m_shown(shown) {}
    ~CScanProgress() { Wipe(); }
    void Show(int baud, const LineFormat& format, int slave, int lastSlave)
    {
        if (!m_shown)
            return;
        m_err << "\rtrying " << baud << " baud " << LineFormatName(format) << ", address " << slave << " of "
              << lastSlave << "...\033[K" << std::flush;
        m_onScreen = true;
    }
    void Wipe()
    {
        if (m_onScreen)
            m_err << "\r\033[K" << std::flush;
        m_onScreen = false;
    }

private:
    std::ostream& m_err;
    bool m_shown;
    bool m_onScreen = false;
};

}  // namespace

int RunScan(const CommandLine& cmd, std::ostream& out, std::ostream& err)
{
    return RunScan(cmd, out, err, false);
}

int RunScan(const CommandLine& cmd, std::ostream& out, std::ostream& err, bool showProgress)
{
    CScanProgress progress(err, showProgress);
    nlohmann::ordered_json found = nlohmann::ordered_json::array();
    std::vector<int> rates(kBaudRates.begin(), kBaudRates.end());
    if (cmd.baud != 0)
        rates = {cmd.baud};
    // The link's own time-out lies beyond the try's: no repeat (and none of
    // its pause) stands between the end of a try and the next.
    const double linkTimeoutMs = 2.0 * cmd.timeoutMs + kRepeatPauseMs;
    const auto start = std::chrono::steady_clock::now();
    int tries = 0;
    // 8N1 and Modbus RTU's default 8E1, unless a format was given.
    std::vector<LineFormat> formats = {LineFormat{}, LineFormat{kParityEven, 1}};
    if (cmd.formatGiven)
        formats = {cmd.format};
    // A drive that answered in one format is not asked again in the next (on
    // a pseudo-terminal, which keeps no parity, it would answer in both).
    std::set<std::pair<int, int>> answered;  // baud, slave
    for (int baud : rates) {
        for (const LineFormat& format : formats) {
            for (int slave = cmd.firstSlave; slave <= cmd.lastSlave; ++slave) {
                if (answered.count({baud, slave}) > 0)
                    continue;
                // A session of its own for each try: nothing of an unanswered
                // request carries over into the next.
                progress.Show(baud, format, slave, cmd.lastSlave);
                CDriveSession session;
                session.SetLineFormat(format);
                session.State().SetSlaveAddress(slave);
                // A damaged answer here says a device may be there at another rate.
                session.SetRepeatDamagedAnswers(false);
                std::string why;
                if (!session.Open(cmd.port, baud, cmd.lineMode, why, linkTimeoutMs)) {
                    progress.Wipe();
                    err << "ardelctl: " << why << "\n";
                    return kExitPort;
                }
                ++tries;
                const CDriveSession::Result r = session.CheckLinkWithin(cmd.timeoutMs);
                const bool quiet =
                    r == CDriveSession::Result::NoAnswer || (r == CDriveSession::Result::CrcError && !cmd.verbose);
                if (!quiet)
                    progress.Wipe();
                if (r == CDriveSession::Result::Ok) {
                    if (!cmd.json) {
                        out << "--baud " << baud << " --slave " << slave;
                        if (format != LineFormat{})
                            out << " --parity " << ParityName(format.parity) << " --stop-bits " << format.stopBits;
                        out << "\n" << std::flush;
                    }
                    found.push_back({{"baud", baud}, {"slave", slave}, {"format", LineFormatName(format)}});
                    answered.insert({baud, slave});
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
    }
    progress.Wipe();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (cmd.json) {
        nlohmann::ordered_json doc;
        doc["port"] = cmd.port;
        doc["tries"] = tries;
        doc["timeoutMs"] = cmd.timeoutMs;
        doc["found"] = found;
        out << doc.dump(2) << "\n" << std::flush;
    }
    if (cmd.verbose)
        err << "ardelctl: " << tries << " tries in " << ms << " ms\n";
    if (found.empty()) {
        err << "ardelctl: no drive answered on " << cmd.port << " (" << tries << " tries of " << cmd.timeoutMs
            << " ms): try a longer --timeout, other addresses (--slaves 1-247), or look at the wiring and "
               "--line-mode\n";
        return kExitDrive;
    }
    return 0;
}

}  // namespace ctl
