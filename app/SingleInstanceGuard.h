#pragma once
// Refuses a second running copy: an exclusive, non-blocking flock() on a lock
// file named after the program, in $ARDEL_LOCK_DIR, else $XDG_RUNTIME_DIR,
// else a private directory /tmp/ardel-<uid> (mode 0700, ours). The kernel frees
// the lock when the process ends, however it ends.
#include <string>

class CSingleInstanceGuard {
public:
    CSingleInstanceGuard() = default;
    ~CSingleInstanceGuard() { Release(); }
    CSingleInstanceGuard(const CSingleInstanceGuard&) = delete;
    CSingleInstanceGuard& operator=(const CSingleInstanceGuard&) = delete;

    enum class Result { Acquired, HeldElsewhere, Unavailable };

    // Takes the lock. HeldElsewhere: another copy holds it. Unavailable: no
    // usable lock directory or file (the program then runs without the guard).
    Result Acquire();
    void Release();
    bool Held() const { return m_fd >= 0; }

    // The directory the lock file goes in, made if needed; empty when none is
    // safe to use.
    static std::string LockDirectory();
    const std::string& LockPath() const { return m_strPath; }

private:
    int m_fd = -1;
    std::string m_strPath;
};
