#pragma once
// A printable name for each register the screens name (ardelctl, the
// parameter files): kRegisterNames and RegisterNameOf, made from the register
// table (link/RegisterTable.h); the addresses and groups are in
// link/DriveRegisters.h.
#include "link/DriveRegisters.h"
#include "link/RegisterTable.h"
