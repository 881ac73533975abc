#pragma once
// Faults the simulated drive can be told to show, for tests and for trying the
// link's error paths by hand. Every field may be changed from any thread while
// the server runs; the counters are consumed one per answer (or request).
#include <atomic>

struct SimFaults {
    std::atomic<bool> silent{false};         // answer nothing
    std::atomic<int> dropNext{0};            // drop the next N answers
    std::atomic<int> corruptNext{0};         // flip a bit of the CRC of the next N answers
    std::atomic<int> exceptionNext{0};       // answer the next N requests with exception 02
    std::atomic<int> strayNext{0};           // send one stray byte before the next N answers
    std::atomic<int> strayAfterNext{0};      // ... and after the next N answers
    std::atomic<int> strayByte{0x00};        // the stray byte (0x00 and 0xFF are the usual ones)
    std::atomic<int> delayMs{0};             // work this long on each request before answering; requests
                                             // that come meanwhile wait their turn, as in a drive's
                                             // receive buffer, and are answered one after the other
    std::atomic<int> delayAddress{-1};       // >= 0: only requests for this register take delayMs
    std::atomic<bool> echo{false};           // local echo: the request bytes go back at once, on their own,
                                             // and the answer follows after a turnaround
    std::atomic<int> duplicateMs{-1};        // >= 0: every answer is sent again this much later
    std::atomic<int> secondDriveMs{-1};      // >= 0: a second drive at the same address answers too,
                                             // this much later, with other register values
    std::atomic<int> secondDriveAddress{0};  // 1..247: ... from this address, whatever address was
                                             // asked (a drive set up wrong); 0: the drive's own
};

// Takes one from a fault counter; false when it was already zero.
inline bool TakeOne(std::atomic<int>& counter)
{
    int n = counter.load();
    while (n > 0) {
        if (counter.compare_exchange_weak(n, n - 1))
            return true;
    }
    return false;
}
