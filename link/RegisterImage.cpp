/*
 * Keeps value, known flag and send serials in parallel tables indexed by register address. Storing
 * and looking up first compare drive epochs, so forgotten values are wiped at the next access, not
 * when the epoch moves.
 */
#include "link/RegisterImage.h"

#include <algorithm>
#include <iterator>

CRegisterImage::CRegisterImage(const LinkState& state) : m_state(state), m_nEpoch(state.DriveEpoch()) {}

void CRegisterImage::Clear()
{
    std::fill(std::begin(m_nValue), std::end(m_nValue), int16_t{0});
    std::fill(std::begin(m_bKnown), std::end(m_bKnown), false);
    std::fill(std::begin(m_stamp), std::end(m_stamp), ReadStamp{});
}

void CRegisterImage::SyncEpoch() const
{
    const uint32_t epoch = m_state.DriveEpoch();
    if (epoch == m_nEpoch)
        return;
    m_nEpoch = epoch;
    const_cast<CRegisterImage*>(this)->Clear();
}

bool CRegisterImage::Store(int address, int16_t value, uint32_t firstSerial, uint32_t lastSerial, uint32_t epoch)
{
    SyncEpoch();
    // Checked after the sync: a value taken under an older epoch must not refill the wiped tables.
    if (epoch != m_nEpoch || !IsRegisterAddress(address))
        return false;
    m_nValue[address] = value;
    m_bKnown[address] = true;
    m_stamp[address] = {firstSerial, lastSerial};
    return true;
}

int16_t CRegisterImage::Value(int address) const
{
    SyncEpoch();
    return IsRegisterAddress(address) ? m_nValue[address] : int16_t{0};
}

bool CRegisterImage::Known(int address) const
{
    SyncEpoch();
    return IsRegisterAddress(address) && m_bKnown[address];
}

const int16_t* CRegisterImage::Data() const
{
    // Syncs only now; a pointer kept by the caller shows old values until the next access.
    SyncEpoch();
    return m_nValue;
}

bool CRegisterImage::ReadTogether(int first, int second) const
{
    // Without this, a cleared stamp (0, 0) would pair with serial 1.
    if (!Known(first) || !Known(second))
        return false;
    const ReadStamp& a = m_stamp[first];
    const ReadStamp& b = m_stamp[second];
    // Serials 7-7 then 8-8 pass; 7-8 (repeated) then 9-9 fails, as does 8 before 7.
    return a.firstSerial == a.lastSerial && b.firstSerial == b.lastSerial && b.firstSerial == a.lastSerial + 1;
}
