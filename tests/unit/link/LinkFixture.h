#pragma once
// The link on a fake clock: scheduler, receive handling and a fake port that
// the test answers by hand, tick by tick.
#include "FakeDrivePort.h"
#include "link/LinkState.h"
#include "link/ReceiveHandler.h"
#include "link/RegisterScheduler.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WindowMessages.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

class LinkFixture : public ::testing::Test {
protected:
    static constexpr WindowHandle kMain = 1;
    static constexpr WindowHandle kPage = 2;

    void SetUp() override
    {
        state.SetCurrentPort(&port);
        state.SetMainWindow(kMain);
        state.SetTargetWindow(kMain);
        scheduler.SetBurstHandling([this](int64_t now, int64_t lastSentAt,
                                          int64_t& dueAt) { return handler.CommitIfQuiet(now, lastSentAt, dueAt); },
                                   [this] { handler.DropProvisional(); });
        m_previousBox = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_previousBox); }

    // Ticks until one more request has gone out; false when none did.
    bool TickUntilSent(int maxTicks = 1000)
    {
        const size_t before = port.SentCount();
        for (int i = 0; i < maxTicks; ++i) {
            scheduler.Tick();
            if (port.SentCount() > before)
                return true;
        }
        return false;
    }

    // A request for `address` is in flight, as the worker leaves it when it sends.
    void PutInFlight(int address, int function = kFuncReadHolding, int value = 1, int sends = 1)
    {
        state.SetBusFree(0);
        state.SetInFlightAddress(address);
        InFlightRequest r;
        r.function = function;
        r.address = address;
        r.value = value;
        r.sends = sends;
        // One serial for each send; the bytes the test delivers come after the last.
        r.firstSerial = m_nSerial + 1;
        m_nSerial += static_cast<uint32_t>(sends > 0 ? sends : 1);
        r.serial = m_nSerial;
        state.SetRequest(r);
    }

    // Bytes arrive and are handled; what they came to is proven at once, as
    // if the line had then stayed quiet, and delivered.
    void Deliver(const std::vector<uint8_t>& bytes)
    {
        Arrive(bytes);
        Prove();
    }
    // Bytes arrive and are handled, nothing more.
    void Arrive(const std::vector<uint8_t>& bytes)
    {
        port.Receive(bytes);
        handler.OnRxData();
    }
    // The quiet point passed: what was taken is committed and, with the
    // link's events, delivered (the WM_LINK_DELIVER posts are not kept).
    CommitResult Prove()
    {
        int64_t due = 0;
        const CommitResult r = handler.CommitIfQuiet(kLongAfter, state.Request().lastSentAt, due);
        DeliverPosted();
        return r;
    }
    void DeliverPosted()
    {
        sink.Remove(WM_LINK_DELIVER);
        handler.Deliver();
    }
    static constexpr int64_t kLongAfter = INT64_MAX / 4;

    // Serves requests until none goes out, answering each read with `word(address)`
    // and each write with its echo; returns the requests in sending order.
    template <class Word>
    std::vector<SentRequest> ServeAll(Word word, int maxRequests = 400)
    {
        for (int i = 0; i < maxRequests && TickUntilSent(); ++i) {
            const SentRequest r = port.Sent().back();
            if (r.function == kFuncReadHolding)
                Deliver(ReadAnswer(static_cast<uint16_t>(word(r.address))));
            else
                Deliver(r.bytes);
        }
        return port.Sent();
    }

    static std::vector<int> Addresses(const std::vector<SentRequest>& sent)
    {
        std::vector<int> out;
        for (const SentRequest& r : sent)
            out.push_back(r.address);
        return out;
    }

    FakeClock clock;
    LinkState state;
    RecordingSink sink;
    FakeDrivePort port;
    CRegisterScheduler scheduler{state, clock, sink};
    CReceiveHandler handler{state, sink};
    std::vector<std::string> boxes;

private:
    MessageBoxHandler m_previousBox;
    uint32_t m_nSerial = 0;
};
