#include "app/RaiseRequests.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kRaise[] = "raise";  // what a request starts with
constexpr size_t kRaiseLength = sizeof kRaise - 1;

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int CloseKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

// A listening socket at `path` whose file has mode 0700 from the moment it
// appears there: bound and listening in a private directory beside it first,
// given its mode, then moved into place (a connect never finds it open to
// others). -1 when it cannot be made.
int ListenAt(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string temp = dir + ".raise-XXXXXX";
    if (!::mkdtemp(temp.data()))
        return -1;
    const std::string bound = temp + "/s";
    sockaddr_un addr{};
    int fd = -1;
    if (FillAddress(bound, addr)) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0 &&
            (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 50) != 0 ||
             ::chmod(bound.c_str(), S_IRWXU) != 0 || ::rename(bound.c_str(), path.c_str()) != 0))
            fd = CloseKeepingErrno(fd);
    }
    ::unlink(bound.c_str());  // gone already when it was moved
    ::rmdir(temp.c_str());
    return fd;
}

}  // namespace

CRaiseRequests::CRaiseRequests() = default;

CRaiseRequests::~CRaiseRequests()
{
    Close();
}

void CRaiseRequests::Close()
{
    while (!m_clients.empty())
        Drop(m_clients.back().get());
    if (m_listenFd >= 0) {
        delete m_pListen;
        m_pListen = nullptr;
        ::close(m_listenFd);
        m_listenFd = -1;
        // A later start finds nobody listening rather than a dead socket.
        ::unlink(m_strPath.c_str());
        m_strPath.clear();
    }
}

bool CRaiseRequests::Listen(const std::string& lockPath, std::function<void()> raise)
{
    Close();
    const std::string path = SocketPath(lockPath);
    sockaddr_un addr{};
    if (!FillAddress(path, addr))
        return false;
    ::unlink(path.c_str());  // stale: the lock is ours
    m_raise = std::move(raise);
    m_listenFd = ListenAt(path);
    if (m_listenFd < 0)
        return false;
    m_strPath = path;
    m_pListen = new QSocketNotifier(static_cast<qintptr>(m_listenFd), QSocketNotifier::Read, this);
    QObject::connect(m_pListen, &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void CRaiseRequests::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;  // EAGAIN: none waiting (or out of descriptors: tried at the next one)
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
        Client* c = client.get();
        QObject::connect(client->notifier, &QSocketNotifier::activated, this, [this, c] { Read(c); });
        m_clients.push_back(std::move(client));
    }
}

void CRaiseRequests::Read(Client* client)
{
    char buffer[64];
    for (;;) {
        const ssize_t n = ::recv(client->fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;  // the rest of the request comes later
        if (n > 0 && client->received.size() < kRaiseLength) {
            client->received.append(buffer, static_cast<size_t>(n));
            if (client->received.size() < kRaiseLength)
                continue;
        }
        // A request, or the end of the connection: answered once, then closed.
        const bool asked = client->received.compare(0, kRaiseLength, kRaise) == 0;
        Drop(client);  // before `raise`, which may run a nested loop
        if (asked && m_raise)
            m_raise();
        return;
    }
}

void CRaiseRequests::Drop(Client* client)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [client](const std::unique_ptr<Client>& c) { return c.get() == client; });
    if (it == m_clients.end())
        return;
    // Deleted later: it may be the one whose signal is being delivered.
    client->notifier->setEnabled(false);
    client->notifier->deleteLater();
    ::close(client->fd);
    m_clients.erase(it);
}

bool CRaiseRequests::AskToRaise(const std::string& lockPath, int timeoutMs)
{
    sockaddr_un addr{};
    if (!FillAddress(SocketPath(lockPath), addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    const auto msLeft = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::max<long long>(0, left));
    };
    bool connected = false;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 || errno == EISCONN) {
            connected = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && msLeft() > 0) {
            // The listener's queue is full: it takes them as it gets to them.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, msLeft())));
            continue;
        }
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            connected = ::poll(&p, 1, msLeft()) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                        error == 0;
        }
        break;  // nobody listening (ENOENT, ECONNREFUSED), or time is up
    }
    size_t sent = 0;
    const size_t length = sizeof kRequest - 1;
    while (connected && sent < length) {
        const ssize_t n = ::send(fd, kRequest + sent, length - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd p{fd, POLLOUT, 0};
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&p, 1, msLeft()) == 1)
            continue;
        break;
    }
    ::close(fd);
    return sent == length;
}
