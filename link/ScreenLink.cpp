/*
 * Passes the screens' requests on and keeps no state beyond two references, which must outlive the
 * object. Queueing, the cursor and the completion watch go to the scheduler, the link flags and
 * the target window to the scheduler's link, register values to the receive handler. The two
 * completion queries also ask the handler whether a delivery is pending.
 */
#include "link/ScreenLink.h"

#include "link/DriveRegisters.h"
#include "link/ReceiveHandler.h"
#include "link/RegisterScheduler.h"

void CScreenLink::QueueRead(int address)
{
    m_scheduler.QueueRead(address);
}

void CScreenLink::QueueWrite(int address, int value)
{
    m_scheduler.QueueWrite(address, value);
}

void CScreenLink::QueueReads(std::span<const int> addresses)
{
    m_scheduler.QueueReads(addresses);
}

void CScreenLink::QueueWrites(std::span<const std::pair<int, int>> writes)
{
    m_scheduler.QueueWrites(writes);
}

void CScreenLink::StartAt(int slot)
{
    m_scheduler.StartAt(slot);
}

void CScreenLink::BeginWatch()
{
    m_scheduler.BeginWatch();
}

void CScreenLink::EndWatch()
{
    m_scheduler.EndWatch();
}

bool CScreenLink::AllDone() const
{
    return m_scheduler.AllDone() && !m_scheduler.Link().BurstOpen() && !m_receive.DeliveryPending();
}

bool CScreenLink::LinkUp() const
{
    return m_scheduler.Link().LinkFlag() == 1;
}

bool CScreenLink::BusFree() const
{
    // The scheduler's all-done flag is not asked here, so true does not mean that the queue is
    // empty.
    return m_scheduler.Link().BusFree() == 1 && !m_scheduler.Link().BurstOpen() && !m_receive.DeliveryPending();
}

WindowHandle CScreenLink::TargetWindow() const
{
    return m_scheduler.Link().TargetWindow();
}

void CScreenLink::SetTargetWindow(WindowHandle window)
{
    m_scheduler.Link().SetTargetWindow(window);
}

int32_t CScreenLink::RegisterImage(int address) const
{
    // An address that is no register gives 0 and does not reach the handler's image.
    return IsRegisterAddress(address) ? m_receive.RegisterImage(address) : 0;
}

bool CScreenLink::RegisterKnown(int address) const
{
    return m_receive.RegisterKnown(address);
}

void CScreenLink::DiscardPartialAnswer()
{
    m_scheduler.Link().SetGatheredCount(0);
}
