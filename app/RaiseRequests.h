#pragma once
// A second start asks the running copy to show its window: the running copy
// listens on a local (AF_UNIX stream) socket beside its single-instance lock,
// and a copy that finds the lock held connects to it and asks. The socket is
// the user's own (mode 0700) in the lock's directory, which is the user's
// own too (mode 0700), so only the user's programs can ask.
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

class CRaiseRequests : public QObject {
public:
    CRaiseRequests();
    ~CRaiseRequests() override;
    CRaiseRequests(const CRaiseRequests&) = delete;
    CRaiseRequests& operator=(const CRaiseRequests&) = delete;

    // The running copy: listens beside `lockPath` (it holds the lock, so a
    // socket left there by a copy that was killed is stale and replaced);
    // `raise` runs on this thread for each request. False when it cannot listen.
    bool Listen(const std::string& lockPath, std::function<void()> raise);

    // The second copy: asks the copy holding `lockPath` to show its window;
    // true when the request was delivered.
    static bool AskToRaise(const std::string& lockPath, int timeoutMs = 1000);

    static std::string SocketPath(const std::string& lockPath) { return lockPath + ".raise"; }

private:
    // A connection of a second start: what it sent so far.
    struct Client {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        std::string received;
    };
    void Close();
    void Accept();
    void Read(Client* client);
    void Drop(Client* client);

    int m_listenFd = -1;
    QSocketNotifier* m_pListen = nullptr;
    std::string m_strPath;  // the socket's path while listening, removed at the end
    std::vector<std::unique_ptr<Client>> m_clients;
    std::function<void()> m_raise;
};
