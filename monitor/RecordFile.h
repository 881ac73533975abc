#pragma once
// What both recorders of a monitor run (the window's and ardelctl's) write
// with: the wall-clock time of a row, and a row written whole. Qt-free.
#include <chrono>
#include <string>

// Local time in ISO 8601 with milliseconds and the offset from UTC:
// 2026-12-21T17:09:38.123+01:00.
std::string IsoLocalTime(std::chrono::system_clock::time_point t);

// Writes all of `text` to `fd` with as many write() calls as it takes (one,
// as a rule, so that a process killed meanwhile leaves no torn row); 0, or
// the errno of the failure (ENOSPC for a write that wrote nothing).
int WriteWhole(int fd, const std::string& text);
