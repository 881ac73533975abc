#include "cli/StandardOutput.h"

#include "cli/CommandLine.h"
#include "platform/core/ErrnoText.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace ctl {

namespace {

int g_outputError = 0;  // the first failed write's errno; standard output is the main thread's

void NoteFailure()
{
    if (g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
}

// std::cout's own buffer (synchronised with stdio), each write looked at
// as it returns, while errno still says why it failed. Holds no buffer of
// its own: the order with printf stays as it is.
class CWatchedBuf : public std::streambuf {
public:
    explicit CWatchedBuf(std::streambuf* inner) : m_inner(inner) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        errno = 0;
        const int_type r = m_inner->sputc(traits_type::to_char_type(c));
        if (traits_type::eq_int_type(r, traits_type::eof()))
            NoteFailure();
        return r;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        errno = 0;
        const std::streamsize r = m_inner->sputn(s, n);
        if (r < n)
            NoteFailure();
        return r;
    }
    int sync() override
    {
        errno = 0;
        const int r = m_inner->pubsync();
        if (r != 0)
            NoteFailure();
        return r;
    }

private:
    std::streambuf* m_inner;
};

}  // namespace

void WatchStandardOutput()
{
    // Never destroyed: std::cout is flushed at exit, after every static of
    // this program is gone, and still writes through it then.
    static CWatchedBuf* const watched = new CWatchedBuf(std::cout.rdbuf());
    std::cout.rdbuf(watched);
}

int PrintOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    errno = 0;
    const int r = std::vprintf(format, args);
    va_end(args);
    if (r < 0)
        NoteFailure();
    return r;
}

int FinishStandardOutput(int status)
{
    errno = 0;
    std::cout.flush();
    if (std::fflush(stdout) != 0)
        NoteFailure();
    if (g_outputError == 0 && (std::ferror(stdout) || !std::cout.good()))
        g_outputError = EIO;  // failed where no reason could be kept
    if (g_outputError == 0 || g_outputError == EPIPE)
        return status;
    std::fprintf(stderr, "ardelctl: cannot write to standard output: %s\n", ErrnoText(g_outputError).c_str());
    return kExitUsage;
}

}  // namespace ctl
