/*
 * Tells the registers the motor model computes from the rest, and builds the starting values.
 */
#include "sim/SimRegisters.h"

#include "link/RegisterTable.h"

bool IsSimMonitorRegister(int address)
{
    return address >= kSimFirstMonitor && address <= kSimLastMonitor;
}

RegisterWords DefaultRegisters()
{
    RegisterWords r{};
    // Table addresses must be below kRegisterCount, as the index isn't checked.
    for (const RegisterInfo& e : RegisterTable())
        r[static_cast<size_t>(e.address)] = e.simDefault;
    return r;
}
