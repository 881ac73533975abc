// Fuzz target for the receive handling: the input is a script of requests put
// in flight, chunks of arbitrary bytes delivered, well-formed answers, and
// changes of the link state between them. Every value notice posted must be
// the value of a valid read answer to the request in flight, for its register.
#include "link/LinkState.h"
#include "link/ModbusFrames.h"
#include "link/ReceiveHandler.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WindowMessages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr WindowHandle kMain = 1;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "receive path: %s\n", what);
    std::abort();
}

class Script {
public:
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    size_t Take(size_t n, const uint8_t*& out)
    {
        n = std::min(n, m_size - m_pos);
        out = m_data + m_pos;
        m_pos += n;
        return n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet =
        (SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; }), true);
    (void)quiet;

    LinkState state;
    RecordingSink sink;
    CReceiveHandler handler(state, sink);
    state.SetMainWindow(kMain);
    state.SetTargetWindow(kMain);

    InFlightRequest request;
    uint32_t serial = 0;
    // The frames the handler took, as its event hook reports them.
    std::vector<LinkEvent> frames;
    handler.SetEventHook([&](const LinkEvent& e) {
        if (e.kind == LinkEventKind::FrameReceived)
            frames.push_back(e);
    });

    Script script(data, size);
    while (script.More()) {
        // What was in flight when these bytes came: only its answer may be filed.
        const bool readInFlight = state.BusFree() == 0 && request.function == kFuncReadHolding;
        const int askedAddress = request.address;
        switch (script.Byte() % 5) {
        case 0: {  // a request goes out
            request.function = (script.Byte() & 1) ? kFuncWriteSingle : kFuncReadHolding;
            request.address = script.Byte() % kRegisterCount;
            request.value = request.function == kFuncReadHolding ? 1 : (script.Byte() << 8 | script.Byte());
            request.sends = 1 + script.Byte() % 3;
            request.firstSerial = serial + 1;
            serial += static_cast<uint32_t>(request.sends);
            request.serial = serial;
            state.SetRequest(request);
            state.SetInFlightAddress(request.address);
            state.SetBusFree(0);
            break;
        }
        case 1: {  // arbitrary bytes
            const uint8_t* bytes = nullptr;
            const size_t n = script.Take(script.Byte() % 64, bytes);
            handler.OnBytes(bytes, static_cast<int>(n));
            break;
        }
        case 2: {  // a well-formed read answer, whatever is in flight
            uint8_t answer[7] = {kSlaveAddress, kFuncReadHolding, 2, script.Byte(), script.Byte(), 0, 0};
            const uint16_t crc = CalcCrc16(answer, 5);
            answer[5] = static_cast<uint8_t>(crc & 0xFF);
            answer[6] = static_cast<uint8_t>(crc >> 8);
            handler.OnBytes(answer, 7);
            break;
        }
        case 3:  // the link state changes between deliveries
            switch (script.Byte() % 4) {
            case 0:
                state.SetBusFree(1);
                break;
            case 1:
                state.SetGatheredCount(0);
                break;
            case 2:
                state.SetStaleAnswers(script.Byte() % 4);
                break;
            default:
                state.SetTargetWindow(script.Byte() & 1 ? kMain : 0);
                break;
            }
            break;
        default: {  // the request's echo
            uint8_t echo[8];
            request.Frame(echo);
            handler.OnBytes(echo, 8);
            break;
        }
        }

        // Every notice so far: a valid read answer to a read of that register.
        for (const PostedMessage& m : sink.Messages()) {
            if (m.message != WM_REG_VALUE || m.wParam == static_cast<WPARAM>(kRegLinkCheck))
                continue;
            if (!readInFlight || static_cast<int>(m.wParam) != askedAddress)
                Fail("a value was filed for a register that was not being read");
            bool found = false;
            for (const LinkEvent& f : frames) {
                if (f.address != static_cast<int>(m.wParam) || f.bytes.size() != 7)
                    continue;
                if (f.bytes[1] != kFuncReadHolding || f.bytes[2] != 2 || CalcCrc16(f.bytes.data(), 7) != 0)
                    Fail("a frame without a valid read answer was taken");
                if (static_cast<int16_t>(f.bytes[3] << 8 | f.bytes[4]) == static_cast<int16_t>(m.lParam))
                    found = true;
            }
            if (!found)
                Fail("a value was posted that no answer for its register carried");
        }
        sink.Clear();
        frames.clear();
        if (state.GatheredCount() < 0 || state.GatheredCount() > kRxBufferSize)
            Fail("gathered count out of the buffer");
    }
    return 0;
}
