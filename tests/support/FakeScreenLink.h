/*
 * Queue calls from a screen land in one list in call order, and nothing is carried out: a queued
 * write leaves the register image as it was. A test plays the drive's part by calling SetImage and
 * setting the public flags, then inspects the list, the start slots and the counters. Nothing here
 * clears the records, so they build up over the object's life.
 */
#pragma once
// A screen link for testing screens alone: records what they queue, and lets
// the test set the flags, the register image and the all-done flag.
#include "link/DriveRegisters.h"
#include "link/ScreenLink.h"

#include <array>
#include <vector>

struct QueuedOp {
    enum Kind { Read, Write } kind;
    int address;
    int value;  // the low 16 bits for a write, 0 for a read
    bool operator==(const QueuedOp&) const = default;
};

class FakeScreenLink : public IScreenLink {
public:
    void QueueRead(int address) override { ops.push_back({QueuedOp::Read, address, 0}); }
    void QueueWrite(int address, int value) override
    {
        // Going through unsigned keeps the low 16 bits as a non-negative int: -1 is recorded as
        // 65535 and 65537 as 1, so expected values must be given in that form.
        ops.push_back({QueuedOp::Write, address, static_cast<int>(static_cast<uint32_t>(value) & 0xFFFFu)});
    }
    void QueueReads(std::span<const int> addresses) override
    {
        for (int a : addresses)
            QueueRead(a);
        // Counts once per call, even for an empty span, while the addresses themselves are
        // recorded like single reads.
        ++groups;
    }
    void QueueWrites(std::span<const std::pair<int, int>> writes) override
    {
        for (auto [a, v] : writes)
            QueueWrite(a, v);
        ++groups;
    }
    void StartAt(int slot) override { starts.push_back(slot); }
    void BeginWatch() override
    {
        watching = true;
        // A test must set allDone after the watch begins, since an earlier true is lost here.
        allDone = false;
    }
    void EndWatch() override { watching = false; }
    bool AllDone() const override { return allDone; }
    bool LinkUp() const override { return linkUp; }
    bool BusFree() const override { return busFree; }
    WindowHandle TargetWindow() const override { return target; }
    void SetTargetWindow(WindowHandle window) override { target = window; }
    int32_t RegisterImage(int address) const override
    {
        // Sign-extended, so a stored -5 reads back as -5, not 65531. An unset register also gives
        // 0; RegisterKnown tells the two apart.
        return IsRegisterAddress(address) ? image[static_cast<size_t>(address)] : 0;
    }
    bool RegisterKnown(int address) const override
    {
        return IsRegisterAddress(address) && known[static_cast<size_t>(address)];
    }
    void DiscardPartialAnswer() override { ++discards; }
    // The image as the drive sent it: the value, and known.
    void SetImage(int address, int16_t value)
    {
        // The address indexes both arrays directly, so it must be below kRegisterCount and not
        // negative.
        image[static_cast<size_t>(address)] = value;
        known[static_cast<size_t>(address)] = true;
    }

    // Keeps queue order and duplicates but loses the position among writes; compare ops for that.
    std::vector<int> Reads() const
    {
        std::vector<int> out;
        for (const QueuedOp& op : ops)
            if (op.kind == QueuedOp::Read)
                out.push_back(op.address);
        return out;
    }
    std::vector<QueuedOp> Writes() const
    {
        std::vector<QueuedOp> out;
        for (const QueuedOp& op : ops)
            if (op.kind == QueuedOp::Write)
                out.push_back(op);
        return out;
    }

    std::vector<QueuedOp> ops;
    std::vector<int> starts;
    bool watching = false;
    bool allDone = false;
    bool linkUp = true;
    bool busFree = true;
    WindowHandle target = 0;
    std::array<int16_t, kRegisterCount> image{};
    std::array<bool, kRegisterCount> known{};
    int discards = 0;
    int groups = 0;  // group queueings
};
