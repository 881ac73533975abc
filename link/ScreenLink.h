#pragma once
// What a screen needs of the drive link, and nothing more: queue reads and
// writes, place the scheduler's cursor, watch an upload until the table has
// run empty, look at the link and bus-free flags and the register image, and
// name the window that receives value notices. The screens never see the
// port registry, the worker or the receive handling behind it.
#include "platform/core/WindowMessages.h"

#include <cstdint>
#include <span>
#include <utility>

class CReceiveHandler;
class CRegisterScheduler;

class IScreenLink {
public:
    virtual ~IScreenLink() = default;

    // The slot becomes a pending read / a pending write of the low 16 bits of value.
    virtual void QueueRead(int address) = 0;
    virtual void QueueWrite(int address, int value) = 0;
    // A group, queued in one step (see CRegisterScheduler::QueueReads).
    virtual void QueueReads(std::span<const int> addresses) = 0;
    virtual void QueueWrites(std::span<const std::pair<int, int>> writes) = 0;
    virtual void StartAt(int slot) = 0;

    // Completion watch of the uploads: BeginWatch clears the all-done flag and
    // turns the watch on; AllDone is raised once an answer left no slot
    // pending and everything answered was proven and handed on.
    virtual void BeginWatch() = 0;
    virtual void EndWatch() = 0;
    virtual bool AllDone() const = 0;

    virtual bool LinkUp() const = 0;  // the link flag is 1
    // No request awaits its answer, and every answer taken was proven and
    // handed on (no value is on its way to the screens).
    virtual bool BusFree() const = 0;

    virtual WindowHandle TargetWindow() const = 0;
    virtual void SetTargetWindow(WindowHandle window) = 0;

    // The drive's last value of `address`, sign-extended: read, or written and
    // confirmed. 0 while it is not known (see RegisterKnown).
    virtual int32_t RegisterImage(int address) const = 0;
    // The drive sent this register's value since the port opened (a read
    // answer or a confirmed write); false again after a lost link, a
    // Disconnect or another port.
    virtual bool RegisterKnown(int address) const = 0;
    // Drops a partly received answer (the gathered count becomes 0).
    virtual void DiscardPartialAnswer() = 0;
};

// The screens' view of the real link.
class CScreenLink : public IScreenLink {
public:
    CScreenLink(CRegisterScheduler& scheduler, CReceiveHandler& receive) : m_scheduler(scheduler), m_receive(receive) {}

    void QueueRead(int address) override;
    void QueueWrite(int address, int value) override;
    void QueueReads(std::span<const int> addresses) override;
    void QueueWrites(std::span<const std::pair<int, int>> writes) override;
    void StartAt(int slot) override;
    void BeginWatch() override;
    void EndWatch() override;
    bool AllDone() const override;
    bool LinkUp() const override;
    bool BusFree() const override;
    WindowHandle TargetWindow() const override;
    void SetTargetWindow(WindowHandle window) override;
    int32_t RegisterImage(int address) const override;
    bool RegisterKnown(int address) const override;
    void DiscardPartialAnswer() override;

private:
    CRegisterScheduler& m_scheduler;
    CReceiveHandler& m_receive;
};
