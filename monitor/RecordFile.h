#pragma once
// What both recorders of a monitor run (the window's and ardelctl's) write
// with: the wall-clock time of a row, and a row written whole. Qt-free.
#include <chrono>
#include <string>
#include <sys/types.h>

// Local time in ISO 8601 with milliseconds and the offset from UTC:
// 2026-12-21T17:09:38.123+01:00.
std::string IsoLocalTime(std::chrono::system_clock::time_point t);

// Writes all of `text` to `fd` with as many write() calls as it takes (one,
// as a rule, so that a process killed meanwhile leaves no torn row); 0, or
// the errno of the failure (ENOSPC for a write that wrote nothing). `end` is
// where the file's last whole row ends, and where `text` goes: on success it
// moves past `text`; on a failed or short write (a full disk, a file size
// limit) the file is cut back to `end`, so that it holds whole rows only and
// no value cut short that would still read as a number.
int WriteWhole(int fd, off_t& end, const std::string& text);
