/*
 * Turns an errno value from a failed open into a message that starts with the port's path; codes
 * that call for the same remedy share a text, and others get the system's wording.
 */
#include "link/OpenErrors.h"
#include "platform/core/ErrnoText.h"

#include <cerrno>
#include <cstring>

std::string DescribeOpenError(const std::string& path, int code)
{
    switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return path + ": no such device";
    case EBUSY:
    case EWOULDBLOCK:
        return path + ": busy (another program uses the port)";
    case EACCES:
    case EPERM:
        return path +
               ": permission denied (add yourself to the dialout group: "
               "sudo usermod -aG dialout $USER, then log in again)";
    default:
        return path + ": cannot open (" + ErrnoText(code) + ")";
    }
}
