#pragma once
// The control ids of a dialog template, by name. Each dialog has one header
// with a namespace of constants (one line per control) and a table kAll of
// every constant; a test checks the table against the template's .ui file
// both ways, so that code and template cannot drift apart.

struct ControlIdName {
    const char* name;
    int id;
};
