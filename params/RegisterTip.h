#pragma once
// How a tooltip names the register behind a box: its address as the compare
// list shows addresses, "64 (0x40)", and the values the box takes and their
// unit, as the register table gives them. The drive documents no unit or
// scale for any register: boxes show and take the raw word.
#include "link/RegisterTable.h"
#include "params/RegisterText.h"

#include <cstdio>
#include <string>

// "64 (0x40)"
inline std::string RegisterAddressText(int address)
{
    char text[24];
    std::snprintf(text, sizeof text, "%d (0x%02x)", address, static_cast<unsigned>(address));
    return text;
}

// "Register 64 (0x40), -32768 to 32767, raw value (no unit)"
inline std::string RegisterBoxTipText(int address)
{
    const RegisterInfo* r = FindRegister(address);
    char range[48];
    std::snprintf(range, sizeof range, ", %d to %d", static_cast<int>(r ? r->min : kRegisterValueMin),
                  static_cast<int>(r ? r->max : kRegisterValueMax));
    const std::string unit = r && r->unit ? std::string(", ") + r->unit : std::string(", raw value (no unit)");
    return "Register " + RegisterAddressText(address) + range + unit;
}
