#pragma once
// The drive's values as its owner sees them: the last value the drive sent
// for each register since the port opened (a read answer, or the answer to a
// write that repeats the value written), once the line proved it to be that
// register's. Written and read on the owner's thread only (the window's, or
// ardelctl's session's). A lost link, a Disconnect or another port
// (LinkState::ForgetDriveValues) forgets them all.
#include "link/DriveRegisters.h"
#include "link/LinkState.h"

#include <cstdint>

class CRegisterImage {
public:
    explicit CRegisterImage(const LinkState& state);

    void Clear();
    // Files the value, sent as of drive epoch `epoch` (LinkState::DriveEpoch)
    // by the sends `firstSerial` to `lastSerial`; a value of an epoch since
    // forgotten is dropped. False when dropped.
    bool Store(int address, int16_t value, uint32_t firstSerial, uint32_t lastSerial, uint32_t epoch);

    // 0 while the register is not known.
    int16_t Value(int address) const;
    bool Known(int address) const;
    const int16_t* Data() const;
    // The two registers' values came from two exchanges one right after the
    // other, each sent once: nothing (no repeat, no wait) lies between the
    // two reads, so a pair joined from them is whole.
    bool ReadTogether(int first, int second) const;

private:
    void SyncEpoch() const;

    struct ReadStamp {
        uint32_t firstSerial = 0;
        uint32_t lastSerial = 0;
    };
    const LinkState& m_state;
    mutable uint32_t m_nEpoch;
    mutable int16_t m_nValue[kRegisterCount] = {};
    mutable bool m_bKnown[kRegisterCount] = {};
    mutable ReadStamp m_stamp[kRegisterCount] = {};
};
