#pragma once
// A port for the link tests: records every request the worker sends and hands
// out the answer bytes the test (or a simulated drive) queued.
#include "link/DrivePort.h"
#include "link/ModbusFrames.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

struct SentRequest {
    int function;
    int address;
    int word;  // bytes 4 and 5: the value written, 1 for a read
    std::vector<uint8_t> bytes;
    bool operator==(const SentRequest& o) const
    {
        return function == o.function && address == o.address && word == o.word;
    }
};

// Appends the CRC, low byte first, to `body`.
inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> body)
{
    const uint16_t crc = CalcCrc16(body.data(), static_cast<uint16_t>(body.size()));
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    body.push_back(static_cast<uint8_t>(crc >> 8));
    return body;
}

// The drive's answer to a read of one register holding `word`.
inline std::vector<uint8_t> ReadAnswer(uint16_t word)
{
    return WithCrc({0x01, 0x03, 0x02, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)});
}

class FakeDrivePort : public IDrivePort {
public:
    void SendFrame(uint8_t* data, int length) override
    {
        const uint16_t crc = CalcCrc16(data, static_cast<uint16_t>(length));
        data[length] = static_cast<uint8_t>(crc & 0xFF);
        data[length + 1] = static_cast<uint8_t>(crc >> 8);
        SentRequest r{data[1], data[3], data[4] << 8 | data[5], {data, data + length + 2}};
        std::function<void(const SentRequest&)> hook;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sent.push_back(r);
            hook = m_onSend;
        }
        if (hook)
            hook(r);
    }

    int TakeReceived(uint8_t* dest) override
    {
        uint32_t tags[kRxBufferSize];
        return TakeReceived(dest, tags);
    }
    int TakeReceived(uint8_t* dest, uint32_t* tags) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const int n = static_cast<int>(std::min<size_t>(m_rx.size(), kRxBufferSize));
        std::memcpy(dest, m_rx.data(), static_cast<size_t>(n));
        std::copy(m_rxTags.begin(), m_rxTags.begin() + n, tags);
        m_rx.erase(m_rx.begin(), m_rx.begin() + n);
        m_rxTags.erase(m_rxTags.begin(), m_rxTags.begin() + n);
        return n;
    }
    void NoteSend(uint32_t serial) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_nSendSerial = serial;
    }

    void DiscardReceived() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rx.clear();
        m_rxTags.clear();
        ++m_nDiscards;
    }
    bool HungUp() const override { return m_bHungUp.load(); }
    void SetHungUp(bool hungUp) { m_bHungUp.store(hungUp); }
    int Discards() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nDiscards;
    }

    // Bytes arriving now: tagged with the last send the port was told of.
    void Receive(const std::vector<uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_rx.insert(m_rx.end(), bytes.begin(), bytes.end());
        m_rxTags.insert(m_rxTags.end(), bytes.size(), m_nSendSerial);
    }

    // Runs on the sending thread after each request is recorded.
    void OnSend(std::function<void(const SentRequest&)> hook)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_onSend = std::move(hook);
    }

    std::vector<SentRequest> Sent() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }
    size_t SentCount() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent.size();
    }

private:
    mutable std::mutex m_lock;
    std::vector<SentRequest> m_sent;
    std::vector<uint8_t> m_rx;
    std::vector<uint32_t> m_rxTags;
    uint32_t m_nSendSerial = kUntagged;  // until the scheduler tells of a send
    std::function<void(const SentRequest&)> m_onSend;
    int m_nDiscards = 0;
    std::atomic<bool> m_bHungUp{false};
};
