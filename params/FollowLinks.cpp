/*
 * Resolves a chain of symbolic links one hop at a time, leaving either the final path or an error
 * text.
 */
#include "params/FollowLinks.h"
#include "platform/core/ErrnoText.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

bool FollowLinks(const std::string& path, std::string& target, std::string& error)
{
    std::string current = path;
    // Bounds circular links: 39 in a row still resolve, a 40th ends in ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // A failed lstat also ends the walk successfully, so a missing file can be the target.
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf);
        // readlink cuts silently, so a completely filled buffer counts as too long.
        if (n < 0 || static_cast<size_t>(n) >= sizeof buf) {
            error = path + ": " + ErrnoText(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        const std::string next(buf, static_cast<size_t>(n));
        // A relative link starts from its own folder: /a/b pointing to c gives /a/c.
        current = next[0] == '/' ? next : DirectoryOf(current) + "/" + next;
    }
    error = path + ": " + ErrnoText(ELOOP);
    return false;
}
