/*
 * Maps exception codes 1 to 4 to string literals, so the caller has nothing to free.
 */
#include "link/LinkEvents.h"

const char* ExceptionName(int code)
{
    switch (code) {
    case 1:
        return "illegal function";
    case 2:
        return "illegal data address";
    case 3:
        return "illegal data value";
    case 4:
        return "slave device failure";
    default:
        return "unknown exception";
    }
}
