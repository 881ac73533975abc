#include "app/SingleInstanceGuard.h"

#include "app/AppTexts.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool UsableDirectory(const std::string& dir)
{
    struct stat st {};
    return !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A per-user directory under /tmp that only we can write: made with mode 0700,
// or, when it exists, accepted only if it is a real directory of ours that
// nobody else can write (another user could otherwise plant the lock file).
std::string PrivateTmpDirectory()
{
    const std::string dir = "/tmp/ardel-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return dir;
}

}  // namespace

std::string CSingleInstanceGuard::LockDirectory()
{
    for (const char* name : {"ARDEL_LOCK_DIR", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        if (value && UsableDirectory(value))
            return value;
    }
    return PrivateTmpDirectory();
}

CSingleInstanceGuard::Result CSingleInstanceGuard::Acquire()
{
    if (m_fd >= 0)
        return Result::Acquired;
    const std::string dir = LockDirectory();
    if (dir.empty())
        return Result::Unavailable;
    m_strPath = dir + "/" + kSingleInstanceName + ".lock";
    const int fd = open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}

void CSingleInstanceGuard::Release()
{
    if (m_fd < 0)
        return;
    // The file stays: unlinking it would let a starting copy lock a fresh file
    // while another still holds the old one.
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}
