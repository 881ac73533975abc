// What the poll worker costs while the link is idle, and how soon a request
// queued on an idle link reaches the port; each beside a loop that ticks back
// to back. Prints figures, asserts nothing.
#include "BenchCommandLine.h"
#include "link/LinkState.h"
#include "link/PollWorker.h"
#include "link/RegisterScheduler.h"
#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
#include "platform/core/WindowMessages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyTime = std::chrono::steady_clock;

// Counts the processor time of all threads in the process, so the main thread must sleep while a
// worker is measured.
double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Answers every request at once, as the receive handling would after a valid
// answer, and tells the waiting thread when the request arrived.
class InstantPort : public IDrivePort {
public:
    explicit InstantPort(LinkState& state) : m_state(state) {}
    // Called on the worker's thread. The time is taken before the lock, so waiting for the mutex
    // is not counted as latency. The link state is released before the count goes up, so a waiter
    // that sees the new count also finds the bus free.
    void SendFrame(uint8_t*, int) override
    {
        const auto now = SteadyTime::now();
        m_state.SetInFlightAddress(0);
        m_state.SetGatheredCount(0);
        m_state.SetBusFree(1);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_last = now;
            ++m_nSent;
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // mutex that is still held.
        m_sent.notify_all();
    }
    // No bytes ever arrive here: SendFrame has already put the link state where an answer would
    // leave it.
    int TakeReceived(uint8_t*) override { return 0; }

    // Waits until more than `count` requests have been sent; the time of the last.
    SteadyTime::time_point WaitSent(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate covers a send that happened before the wait began as well as spurious
        // wake-ups. There is no time limit, so a worker must be running and a request queued.
        m_sent.wait(lock, [&] { return m_nSent > count; });
        return m_last;
    }
    uint64_t Sent()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nSent;
    }

private:
    LinkState& m_state;
    std::mutex m_lock;
    std::condition_variable m_sent;
    uint64_t m_nSent = 0;
    SteadyTime::time_point m_last;
};

using Body = std::function<void(CRegisterScheduler&)>;

// Ticks without ever waiting, which keeps a core busy but notices a queued request on its next
// pass. That makes it the costly extreme for CPU and a yardstick for latency.
void NaiveLoop(CRegisterScheduler& scheduler)
{
    while (scheduler.Link().PollRun())
        scheduler.Tick();
}

void RealWorker(CRegisterScheduler& scheduler)
{
    PollWorker(scheduler);
}

// Percent of one core used by the process while `body` runs for `seconds`.
double CpuPercent(const Body& body, bool halted, double seconds)
{
    LinkState state;
    RecordingSink sink;
    InstantPort port(state);
    state.SetCurrentPort(&port);
    CRegisterScheduler scheduler(state, SteadyClock::Instance(), sink);
    // Without StartAt the cursor stays where the scheduler's constructor left it, which is the
    // halted case in the table.
    if (!halted)
        scheduler.StartAt(0);
    // Set before the thread starts, since a loop that finds the flag at 0 returns at once and
    // nothing would be measured.
    state.SetPollRun(1);
    Thread worker;
    worker.Start([&] { body(scheduler); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it settle
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = SteadyTime::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = ProcessCpuSeconds() - cpu0;
    // The elapsed time is measured because a sleep may last longer than asked. As an example, 25
    // ms of processor time in 5 s gives 0.5 percent.
    const double wall = std::chrono::duration<double>(SteadyTime::now() - t0).count();
    // The flag ends the loop and Join waits for it. Both must come before the return, because the
    // worker uses the scheduler, port and state that live on this stack.
    state.SetPollRun(0);
    worker.Join();
    return 100.0 * cpu / wall;
}

struct Latency {
    double medianUs;
    double p99Us;
    double maxUs;
};

Latency QueueToPort(const Body& body, int requests)
{
    LinkState state;
    RecordingSink sink;
    InstantPort port(state);
    state.SetCurrentPort(&port);
    CRegisterScheduler scheduler(state, SteadyClock::Instance(), sink);
    scheduler.StartAt(0);
    state.SetPollRun(1);
    Thread worker;
    worker.Start([&] { body(scheduler); });

    std::vector<double> us;
    us.reserve(static_cast<size_t>(requests));
    for (int i = 0; i < requests; ++i) {
        // An idle link: the previous request answered and its slot emptied.
        while (scheduler.PendingCount() != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        // Gives the worker time to go back to its idle wait, so the figure includes waking it up
        // rather than catching it still active from the last request.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Read before the request is queued. If it were read afterwards, a quick send could
        // already be in the count and WaitSent would wait for one more that never comes.
        const uint64_t before = port.Sent();
        const auto t0 = SteadyTime::now();
        // Cycles through registers 64 to 103: request 39 reads 103 and request 40 starts again at
        // 64.
        scheduler.QueueRead(64 + i % 40);
        const auto t1 = port.WaitSent(before);
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.SetPollRun(0);
    worker.Join();
    std::sort(us.begin(), us.end());
    // With 10000 sorted samples these are indexes 5000, 9900 and 9999. At least one request is
    // needed.
    return {us[us.size() / 2], us[us.size() * 99 / 100], us.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App cli{"", "bench_poll_worker"};
    cli.footer(
        "Measures the poll worker's CPU while the link is idle and the time from a request queued on\n"
        "an idle link to its send, each beside a loop that ticks back to back. Takes no arguments.");
    if (const auto status = bench::ParseBenchCommandLine(cli, argc, argv))
        return *status;
    std::printf("Poll worker while the link is idle: CPU in percent of one core (goal < 0.5 %%)\n");
    std::printf("%-28s %18s %18s\n", "", "PollWorker (5 s)", "back-to-back (1 s)");
    for (bool halted : {false, true}) {
        // The worker's share is small and gets the longer span for a steadier figure; a loop that
        // never waits shows its load within a second.
        const double ours = CpuPercent(RealWorker, halted, 5.0);
        const double peer = CpuPercent(NaiveLoop, halted, 1.0);
        std::printf("%-28s %17.3f%% %17.1f%%\n", halted ? "cursor halted (-1)" : "empty table, cursor 0", ours, peer);
    }

    constexpr int kRequests = 10000;
    std::printf("\nQueueRead on an idle link to SendFrame, %d requests (goal p99 < 200 us)\n", kRequests);
    std::printf("%-28s %12s %12s %12s\n", "", "median us", "p99 us", "max us");
    const Latency ours = QueueToPort(RealWorker, kRequests);
    std::printf("%-28s %12.1f %12.1f %12.1f\n", "PollWorker", ours.medianUs, ours.p99Us, ours.maxUs);
    const Latency peer = QueueToPort(NaiveLoop, kRequests);
    std::printf("%-28s %12.1f %12.1f %12.1f\n", "back-to-back ticks", peer.medianUs, peer.p99Us, peer.maxUs);
    return 0;
}
