// Parameter files on disk: read within a size limit, saved whole through
// symbolic links.
#include "params/ParameterFile.h"
#include "params/ParameterFileRead.h"
#include "params/ParameterFileScan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string CannotBeRead(int error)
{
    return std::string("cannot be read (") + std::strerror(error) + ")";
}

// What a file that is neither a regular file nor a device is, for its refusal:
// a named pipe waits in open() for a writer and then for its writes, so it is
// never opened.
const char* WaitingKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return nullptr;
}

bool SameTimes(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file read through `fd` (`before` when the read began) is still
// what `path` names, of the same size and modification time: otherwise
// another program wrote or replaced it while it was read, and the text may be
// half old and half new.
bool UnchangedSince(int fd, const std::string& path, const struct stat& before)
{
    struct stat now {}, named {};
    if (::fstat(fd, &now) != 0 || ::stat(path.c_str(), &named) != 0)
        return false;
    return now.st_size == before.st_size && SameTimes(now.st_mtim, before.st_mtim) && named.st_dev == before.st_dev &&
           named.st_ino == before.st_ino && named.st_size == before.st_size &&
           SameTimes(named.st_mtim, before.st_mtim);
}

// The whole of `path` when it is no larger than a parameter file may be: a
// regular file by its size before anything is read, a device by reading at
// most one byte beyond the limit. Never waits for another program: a named
// pipe or a socket is refused unopened, and a device that has nothing to give
// at once is refused rather than waited on.
bool ReadBounded(const std::string& path, std::string& text, std::string& why, const std::function<void()>& afterRead)
{
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        why = CannotBeRead(errno);
        return false;
    }
    if (const char* kind = WaitingKind(named.st_mode)) {
        why = std::string("not a regular file (") + kind + ")";
        return false;
    }
    // Without waiting even where the name now leads to a named pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = CannotBeRead(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        why = CannotBeRead(errno);
    } else if (const char* kind = WaitingKind(st.st_mode)) {
        why = std::string("not a regular file (") + kind + ")";
        ok = false;
    } else if (S_ISDIR(st.st_mode)) {
        why = CannotBeRead(EISDIR);
        ok = false;
    } else if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kMaxParameterFileBytes) {
        why = ParameterFileTooLargeText();
        ok = false;
    }
    if (ok) {
        if (S_ISREG(st.st_mode))
            text.reserve(static_cast<size_t>(st.st_size));
        char chunk[64 * 1024];
        while (text.size() <= kMaxParameterFileBytes) {
            const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, kMaxParameterFileBytes + 1 - text.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                why = "not a regular file (a device with nothing to read without waiting)";
                ok = false;
                break;
            }
            if (n < 0) {
                why = CannotBeRead(errno);
                ok = false;
                break;
            }
            if (n == 0)
                break;
            text.append(chunk, static_cast<size_t>(n));
        }
        if (ok && text.size() > kMaxParameterFileBytes) {
            why = ParameterFileTooLargeText();
            ok = false;
        }
        if (ok && afterRead)
            afterRead();
        if (ok && S_ISREG(st.st_mode) && !UnchangedSince(fd, path, st)) {
            why = "changed while it was read";
            ok = false;
        }
        if (!ok)
            std::string().swap(text);
    }
    ::close(fd);
    return ok;
}


std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The file `path` names once its symbolic links are followed (the last one
// may not exist yet). Saving writes there, so that a link stays a link and
// its target gets the new contents.
bool FollowLinks(const std::string& path, std::string& target, std::string& error)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf);
        if (n < 0 || static_cast<size_t>(n) >= sizeof buf) {
            error = path + ": " + std::strerror(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        const std::string next(buf, static_cast<size_t>(n));
        current = next[0] == '/' ? next : DirectoryOf(current) + "/" + next;
    }
    error = path + ": " + std::strerror(ELOOP);
    return false;
}

bool CanSaveTo(const std::string& path, const std::string& target, bool overwrite, std::string& error)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!overwrite) {
            error = path + ": exists already";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = path + ": not a regular file";
            return false;
        }
        return true;
    }
    if (errno != ENOENT) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string dir = DirectoryOf(target);
    if (::access(dir.c_str(), W_OK) != 0) {
        error = path + ": cannot be created in " + dir + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

}  // namespace

bool LoadParameterFile(const std::string& path, ParameterFile& out, std::vector<std::string>& errors)
{
    return LoadParameterFile(path, out, errors, nullptr);
}

bool LoadParameterFile(const std::string& path, ParameterFile& out, std::vector<std::string>& errors,
                       const std::function<void()>& afterRead)
{
    out = ParameterFile{};
    std::string text;
    std::string why;
    if (!ReadBounded(path, text, why, afterRead)) {
        errors.push_back(path + ": " + why);
        return false;
    }
    std::vector<std::string> found;
    if (ParseParameterFile(text, out, found))
        return true;
    for (const std::string& f : found)
        errors.push_back(path + ": " + f);
    return false;
}

bool CanSaveParameterFile(const std::string& path, bool overwrite, std::string& error)
{
    std::string target;
    return FollowLinks(path, target, error) && CanSaveTo(path, target, overwrite, error);
}

bool SaveParameterFile(const std::string& path, const ParameterFile& file, bool overwrite, std::string& error)
{
    std::string target;
    if (!FollowLinks(path, target, error) || !CanSaveTo(path, target, overwrite, error))
        return false;
    const std::string text = FormatParameterFile(file);
    // Written beside the target and moved into place whole. A file size limit
    // (with SIGXFSZ ignored, as the programs do) is then an error like a full disk.
    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    ::fchmod(fd, 0644);
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        error = path + ": cannot be written (" + std::strerror(writeErrno) + ")";
        return false;
    }
    // link() refuses an existing target: no file appears under the name in between.
    const int placed = overwrite ? ::rename(temp.c_str(), target.c_str()) : ::link(temp.c_str(), target.c_str());
    const int placeErrno = errno;
    if (!overwrite || placed != 0)
        ::unlink(temp.c_str());
    if (placed != 0) {
        error = path + (placeErrno == EEXIST ? std::string(": exists already")
                                             : ": cannot be written (" + std::string(std::strerror(placeErrno)) + ")");
        return false;
    }
    return true;
}

