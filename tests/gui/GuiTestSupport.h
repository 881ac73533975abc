#pragma once
// Shared by the main-window tests: the application object, a message box
// recorder, and acting on a window from the event loop (also inside nested
// modal loops, where a test's own code cannot run).
#include "platform/core/MessageBox.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace guitest {

// A Qt application for the whole test program, offscreen, that finds none of
// the machine's serial ports.
inline void EnsureGuiApplication()
{
    setenv("ARDEL_NO_SYSTEM_PORTS", "1", 1);
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui-tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives for the whole test program
}

struct RecordedBox {
    std::string text;
    std::string caption;
    unsigned flags;
    bool watchedVisible;  // was the watched window visible when the box came?
};

// Records every message box and answers it with OK.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        m_previous = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned flags) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_boxes.push_back({text, caption, flags, m_pWatched && m_pWatched->isVisible()});
            return IDOK;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxHandler(m_previous); }

    void Watch(QWidget* window) { m_pWatched = window; }
    std::vector<RecordedBox> Boxes() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_boxes;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const RecordedBox& b : Boxes())
            texts.push_back(b.text);
        return texts;
    }

private:
    mutable std::mutex m_lock;
    std::vector<RecordedBox> m_boxes;
    QWidget* m_pWatched = nullptr;
    MessageBoxHandler m_previous;
};

// Runs `action` once, from the event loop, as soon as `ready()` holds.
class ActWhen {
public:
    ActWhen(std::function<bool()> ready, std::function<void()> action)
        : m_ready(std::move(ready)), m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_bDone || !m_ready())
                return;
            m_bDone = true;
            m_timer.stop();
            m_action();
        });
        m_timer.start(10);
    }
    bool Done() const { return m_bDone; }

private:
    std::function<bool()> m_ready;
    std::function<void()> m_action;
    QTimer m_timer;
    bool m_bDone = false;
};

// The visible window of class T, or null.
template <class T>
T* FindVisibleWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

}  // namespace guitest
