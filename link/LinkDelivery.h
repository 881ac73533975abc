#pragma once
// What the link hands its owner's thread: the answers of a burst once a quiet
// point proved them (in the order they were taken), and the events that need
// no proof (a damaged answer, a slow drive). Filled on the link's threads,
// emptied on the owner's.
#include "link/LinkEvents.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// What a quiet point came to.
enum class CommitResult : int {
    Nothing = 0,     // nothing provisional
    Committed = 1,   // every answer of the burst proven and handed on
    NotYet = 2,      // the line must stay quiet longer (until the due count)
    Distrusted = 3,  // an unasked answer came: nothing is committed, the link is given up
};

// One answer taken for the request in flight.
struct TakenAnswer {
    enum class Kind : int { Read, LinkCheck, Write, Refused };
    Kind kind = Kind::Read;
    int address = 0;
    int function = 0;          // of the request
    int16_t word = 0;          // Read: the value; Write: the word written
    int code = 0;              // Refused: the exception code
    bool echoes = false;       // LinkCheck: the line gives back what is sent
    uint32_t firstSerial = 0;  // the request's sends
    uint32_t lastSerial = 0;
    int64_t takenAt = 0;         // on the link's clock, as the answer's last byte was handled
    std::vector<uint8_t> bytes;  // the frame
};

struct LinkDelivery {
    bool proven = false;  // `answer`, committed at a quiet point; else `event`
    uint32_t epoch = 0;   // the drive epoch the answer belongs to
    TakenAnswer answer;
    LinkEvent event;
};

class CDeliveryQueue {
public:
    void Push(LinkDelivery d)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.push_back(std::move(d));
    }
    void Push(std::vector<LinkDelivery>& items)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (LinkDelivery& d : items)
            m_items.push_back(std::move(d));
        items.clear();
    }
    bool Pop(LinkDelivery& out)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_items.empty())
            return false;
        out = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }
    bool Empty() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items.empty();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.clear();
    }

private:
    mutable std::mutex m_lock;
    std::deque<LinkDelivery> m_items;
};
