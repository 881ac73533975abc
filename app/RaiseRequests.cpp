#include "app/RaiseRequests.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr char kRequest[] = "raise\n";

}  // namespace

CRaiseRequests::CRaiseRequests() = default;

CRaiseRequests::~CRaiseRequests()
{
    if (m_server)
        m_server->close();
}

bool CRaiseRequests::Listen(const std::string& lockPath, std::function<void()> raise)
{
    const QString name = QString::fromStdString(SocketPath(lockPath));
    QLocalServer::removeServer(name);
    m_raise = std::move(raise);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                if (client->readAll().startsWith("raise") && m_raise)
                    m_raise();
                client->disconnectFromServer();
            });
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    return m_server->listen(name);
}

bool CRaiseRequests::AskToRaise(const std::string& lockPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SocketPath(lockPath)));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    return socket.waitForBytesWritten(timeoutMs);
}
