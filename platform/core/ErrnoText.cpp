#include "platform/core/ErrnoText.h"

#include <cstring>

std::string ErrnoText(int code)
{
    char buffer[256];
    // The GNU form: returns either `buffer` or a static text of the C library.
    return ::strerror_r(code, buffer, sizeof buffer);
}
