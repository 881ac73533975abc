#pragma once
// The system's text for an errno value ("No such file or directory"), safe
// to call from any thread (std::strerror may share one buffer between them).
#include <string>

std::string ErrnoText(int code);
