#pragma once
// The tooltip of every control of the program's windows: what the control is
// and, for a box that shows a register, that register's address and range.
// Each window is known by its template's name (the form's objectName) and
// each control by its id, or by its objectName where it has no id.
#include <QString>

#include <span>

class CDialog;

struct ControlTip {
    const char* form;        // "ServoMainDlg", "PosLoopPage", ...
    int controlId;           // 0: found by objectName instead
    const char* objectName;  // only where controlId is 0
    const char* text;        // what the control is; a box's register line comes from the register table
};

std::span<const ControlTip> ControlTips();

// The whole tooltip: the text, then the register line where there is one.
QString ControlTipText(const ControlTip& tip);

// Sets the tooltips of `dialog`'s own controls (those of pages and windows
// it holds are theirs, set when they are created).
void ApplyControlTips(CDialog& dialog);

// Every dialog created from now on gets its tooltips.
void InstallControlTips();
