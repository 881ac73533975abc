#pragma once
// Why a serial port could not be opened, in words a user can act on.
#include <string>

// "PATH: no such device", "PATH: busy (...)", "PATH: permission denied (add
// yourself to the dialout group ...)" or the system's text for errno `code`.
std::string DescribeOpenError(const std::string& path, int code);
