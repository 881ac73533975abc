/*
 * Carries messages from any thread to dialogs by wrapping each one in a Qt event posted to this
 * single object. The handle is checked twice: on posting, to report an unknown window, and on
 * delivery, because the window may have closed meanwhile. The mutex guards the handle map and the
 * counter, both used by posting and registering.
 */
#include "platform/qt/QtMessageSink.h"

#include "platform/qt/Dialog.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedEvent : public QEvent {
public:
    explicit PostedEvent(const PostedMessage& m) : QEvent(kPostedType), message(m) {}
    PostedMessage message;
};

}  // namespace

QtMessageSink& QtMessageSink::Instance()
{
    static QtMessageSink* sink = new QtMessageSink;  // outlives every window
    return *sink;
}

bool QtMessageSink::Post(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (window == 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_windows.count(window))
            return false;
    }
    // One receiver for every window keeps the posting order across windows.
    QCoreApplication::postEvent(this, new PostedEvent({window, message, wParam, lParam}));
    return true;
}

WindowHandle QtMessageSink::Register(CDialog* window)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Counting up instead of reusing freed numbers keeps a late message from reaching a newer
    // window.
    WindowHandle h = m_nNext++;
    m_windows[h] = window;
    return h;
}

void QtMessageSink::Unregister(WindowHandle handle)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_windows.erase(handle);
}

CDialog* QtMessageSink::Find(WindowHandle handle) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_windows.find(handle);
    return it == m_windows.end() ? nullptr : it->second;
}

bool QtMessageSink::event(QEvent* e)
{
    if (e->type() != kPostedType)
        return QObject::event(e);
    const PostedMessage& m = static_cast<PostedEvent*>(e)->message;
    // Find has released the mutex by now, so OnMessage may itself post messages or open and close
    // windows without deadlock.
    if (CDialog* window = Find(m.window))
        window->OnMessage(m.message, m.wParam, m.lParam);
    return true;
}
