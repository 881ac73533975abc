#pragma once
// Protocol objects shared by port name. Runs on the user-interface thread.
#include "link/RS485ProtocolOne.h"
#include "platform/core/MessageBox.h"
#include "platform/core/WindowMessages.h"

#include <map>
#include <memory>
#include <string>

class CPortRegistry {
public:
    // The protocol objects post WM_RX_DATA through `sink`.
    explicit CPortRegistry(IMessageSink& sink) : m_sink(sink) {}
    // Destroys every object still registered, stopping and joining its threads.
    ~CPortRegistry();

    // The protocol objects, those registered and those created from now on,
    // show their boxes through `messageBox` (called on their protocol threads);
    // an empty function restores ShowMessageBox.
    void SetMessageBox(MessageBoxFunction messageBox);
    // The protocol objects created from now on hand their byte notices to
    // `receiver` on their threads instead of posting WM_RX_DATA.
    void SetReceiver(ReceiveFunction receiver) { m_receiver = std::move(receiver); }

    // The object for `name`, created and started if none is registered; its use
    // count is raised whether or not the start succeeded. An object registered
    // after a failed start tries to start again. The start result becomes the
    // open result.
    RS485ProtocolOne* OpenSharedPort(const std::string& name, int baud, int parity, int byteSize, int stopBits,
                                     int lineMode);
    // The open result of the most recent start, whatever its name.
    bool IsPortOpen(const std::string& name) const { return m_bOpenResult; }
    // Lowers the use count; at 0 destroys the object. TRUE only when destroyed.
    bool ReleaseSharedPort(const std::string& name);

    RS485ProtocolOne* Find(const std::string& name) const;

private:
    IMessageSink& m_sink;
    MessageBoxFunction m_messageBox = ShowMessageBox;
    ReceiveFunction m_receiver;
    std::map<std::string, std::unique_ptr<RS485ProtocolOne>> m_ports;
    bool m_bOpenResult = false;
};
