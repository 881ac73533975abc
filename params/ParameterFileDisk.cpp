// Parameter files on disk: read within a size limit, saved whole through
// symbolic links.
#include "params/ParameterFile.h"
#include "params/ParameterFileRead.h"
#include "params/ParameterFileScan.h"
#include "params/WholeFileSave.h"
#include "params/FollowLinks.h"
#include "platform/core/ErrnoText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string CannotBeRead(int error)
{
    return std::string("cannot be read (") + ErrnoText(error) + ")";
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
    struct stat now {
    }, named{};
    if (::fstat(fd, &now) != 0 || ::stat(path.c_str(), &named) != 0)
        return false;
    return now.st_size == before.st_size && SameTimes(now.st_mtim, before.st_mtim) && named.st_dev == before.st_dev &&
           named.st_ino == before.st_ino && named.st_size == before.st_size && SameTimes(named.st_mtim, before.st_mtim);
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

std::string CannotBeWritten(const std::string& path, int error)
{
    return path + ": cannot be written (" + ErrnoText(error) + ")";
}

// Whether `target` can be saved: `existing` is then set to what it is now when
// it exists. The folder is checked as the save will use it (a new file is
// made there and moved into place), so that a folder that is read-only or
// missing is refused before a drive is read, with the text the save would give.
bool CanSaveTo(const std::string& path, const std::string& target, bool overwrite, std::string& error,
               struct stat* existing = nullptr)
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
        if (existing)
            *existing = st;
    } else if (errno != ENOENT) {
        error = path + ": " + ErrnoText(errno);
        return false;
    }
    const std::string dir = DirectoryOf(target);
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = CannotBeWritten(path, errno);
        return false;
    }
    return true;
}

// A save writes the new text to "<target>.saving-XXXXXX" beside the target
// (six letters or digits) and moves it into place. A save killed before the
// move leaves that file behind; the next save of the same target removes it.
// Only names of exactly that form are touched, and only regular files of this
// user that no save holds: a save keeps an exclusive flock() on its file from
// creating it until it is moved, and the lock goes with the process however it
// ends. Files changed within the last kStaleSeconds are left too, for the
// moment between a file's creation and its lock.
constexpr const char kSavingInfix[] = ".saving-";
constexpr size_t kSavingRandom = 6;
constexpr time_t kStaleSeconds = 10;

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSavingNameOf(const std::string& name, const std::string& base)
{
    const std::string prefix = base + kSavingInfix;
    if (name.size() != prefix.size() + kSavingRandom || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

void RemoveStaleSavingFiles(const std::string& target)
{
    const std::string dir = DirectoryOf(target);
    const std::string base = BaseNameOf(target);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!IsSavingNameOf(name, base))
            continue;
        const std::string full = dir + "/" + name;
        const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {
        }, named{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtim.tv_sec >= kStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(full.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            ::unlink(full.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Creates a new "<target>.saving-XXXXXX", locked, with the permissions a new
// file gets (0666 less the umask, as open() applies it).
int CreateSavingFile(const std::string& target, std::string& name)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[kSavingRandom] = {};
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        name = target + kSavingInfix;
        for (unsigned char r : random)
            name += kChars[r % (sizeof kChars - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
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
    return CanSaveFileWhole(path, overwrite, error);
}

bool SaveParameterFile(const std::string& path, const ParameterFile& file, bool overwrite, std::string& error)
{
    return SaveFileWhole(path, FormatParameterFile(file), overwrite, error);
}

bool CanSaveFileWhole(const std::string& path, bool overwrite, std::string& error)
{
    std::string target;
    return FollowLinks(path, target, error) && CanSaveTo(path, target, overwrite, error);
}

bool SaveFileWhole(const std::string& path, const std::string& text, bool overwrite, std::string& error)
{
    std::string target;
    struct stat existing {};
    existing.st_mode = 0;
    if (!FollowLinks(path, target, error) || !CanSaveTo(path, target, overwrite, error, &existing))
        return false;
    RemoveStaleSavingFiles(target);
    // Written beside the target and moved into place whole. A file size limit
    // (with SIGXFSZ ignored, as the programs do) is then an error like a full disk.
    std::string temp;
    int fd = CreateSavingFile(target, temp);
    if (fd < 0) {
        error = CannotBeWritten(path, errno);
        return false;
    }
    // A file replaced keeps its permissions; a new one has those open() gave it.
    bool ok = existing.st_mode == 0 || ::fchmod(fd, existing.st_mode & 07777) == 0;
    size_t done = 0;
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
    if (!ok) {
        ::unlink(temp.c_str());
        ::close(fd);
        error = CannotBeWritten(path, writeErrno);
        return false;
    }
    // link() refuses an existing target: no file appears under the name in between.
    // The lock is held until the file is in place, so that no other save takes it for a stale one.
    const int placed = overwrite ? ::rename(temp.c_str(), target.c_str()) : ::link(temp.c_str(), target.c_str());
    const int placeErrno = errno;
    if (!overwrite || placed != 0)
        ::unlink(temp.c_str());
    ::close(fd);
    if (placed != 0) {
        error = placeErrno == EEXIST ? path + ": exists already" : CannotBeWritten(path, placeErrno);
        return false;
    }
    return true;
}
