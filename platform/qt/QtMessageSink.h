#pragma once
// Message delivery to window handles: posts from any thread are queued on the
// user-interface thread in posting order and handed to the window's
// OnMessage; a message for a window that is gone is dropped.
#include "platform/core/WindowMessages.h"

#include <QObject>

#include <mutex>
#include <unordered_map>

class CDialog;

class QtMessageSink : public QObject, public IMessageSink {
    Q_OBJECT
public:
    // The process's sink; lives on the thread that first asks for it (the UI thread).
    static QtMessageSink& Instance();

    bool Post(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // Window side: a handle for a window that now exists, and its release.
    WindowHandle Register(CDialog* window);
    void Unregister(WindowHandle handle);
    CDialog* Find(WindowHandle handle) const;

protected:
    bool event(QEvent* e) override;

private:
    QtMessageSink() = default;

    mutable std::mutex m_lock;
    std::unordered_map<WindowHandle, CDialog*> m_windows;
    WindowHandle m_nNext = 1;
};
