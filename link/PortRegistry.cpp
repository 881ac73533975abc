/*
 * Shares one port object per name among several users by counting them. Opening finds or creates
 * the object and adds a user; releasing drops one, and the last release destroys the object. A
 * port that failed to start stays registered, so the next open under its name restarts it.
 */
#include "link/PortRegistry.h"

CPortRegistry::~CPortRegistry()
{
    m_ports.clear();
}

void CPortRegistry::SetMessageBox(MessageBoxFunction messageBox)
{
    m_messageBox = messageBox ? std::move(messageBox) : MessageBoxFunction(ShowMessageBox);
    for (auto& [name, port] : m_ports)
        port->SetMessageBox(m_messageBox);
}

RS485ProtocolOne* CPortRegistry::OpenSharedPort(const std::string& name, int baud, int parity, int byteSize,
                                                int stopBits, int lineMode)
{
    RS485ProtocolOne* port = Find(name);
    if (port) {
        if (!port->Started()) {
            // The earlier users were told the open failed and never release;
            // only users of a started object count.
            while (port->UseCount() > 0)
                port->DropUser();
            m_bOpenResult = port->Restart(baud, parity, byteSize, stopBits, lineMode);
        }
    } else {
        auto created = std::make_unique<RS485ProtocolOne>(name, baud, parity, byteSize, stopBits, lineMode, m_sink,
                                                          m_messageBox, m_receiver);
        // The plain pointer is taken before the move below empties `created`.
        port = created.get();
        m_bOpenResult = port->Started();
        m_ports.emplace(name, std::move(created));
    }
    // Counted even when the open failed; the next open clears such users before it restarts the
    // port.
    port->AddUser();
    return port;
}

bool CPortRegistry::ReleaseSharedPort(const std::string& name)
{
    auto it = m_ports.find(name);
    if (it == m_ports.end())
        return false;
    if (it->second->DropUser() > 0)
        return false;
    // Destroys the port, so pointers from OpenSharedPort() or Find() are invalid from here on.
    m_ports.erase(it);
    return true;
}

RS485ProtocolOne* CPortRegistry::Find(const std::string& name) const
{
    auto it = m_ports.find(name);
    return it == m_ports.end() ? nullptr : it->second.get();
}
