#pragma once
// What the System Config dialog shows for the three packed words it reads
// (registers 6, 7 and 8), in the dialog's own texts: the Control Mode, Input
// and Singal radios checked, Servo Control and the two filter boxes. For a
// record of a drive's settings where the dialog is not open. Qt-free.
#include <optional>
#include <string>
#include <vector>

struct SystemConfigChoice {
    int address = 0;      // the packed word it is read from
    std::string setting;  // "Control Mode", "Input", "Singal", "Servo Control", "Pos Fillter Enable", ...
    std::string choice;   // "Pos Control", "Pluse", "Pluse+Dir", "External Control", "checked", ...
    // False when the word holds a code the dialog has no control for (it then
    // shows none checked); `choice` says what the word holds.
    bool shown = true;
};

// The settings of each word given, in the dialog's order: Control Mode and
// Input (register 6), Singal (7), Servo Control and the filter boxes (8).
// A word not given (not read) has no settings in the list. The Singal radios'
// labels depend on the Control Mode and Input: without register 6, register
// 7 is named by its radio's place only.
std::vector<SystemConfigChoice> SystemConfigChoices(std::optional<int> controlMode, std::optional<int> signalMode,
                                                    std::optional<int> servoFlags);
