#pragma once
// A drive fault in sight on the main window: while the link is up the run
// status word (register 129) is read once a second, and a field beside the
// link's state turns red and names the faults it shows ("Drive fault: Over
// Current"); it is empty and plain while there is none or the link is down.
#include <QObject>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <functional>

class IScreenLink;
class QLabel;

class CDriveFaultField : public QObject {
public:
    // `mayRead`: whether a read may be queued now (the main window is the
    // one the values go to, and no transfer of its own is under way).
    CDriveFaultField(QLabel& field, IScreenLink& link, std::function<bool()> mayRead);

    static constexpr int kReadPeriodMs = 1000;

    // The link came up (reads start) or went down (the field is cleared).
    void LinkUp(bool up);
    // While another part of the window sends reads at a steady pace (the
    // monitor), the status read joins them: `joined` says whether it does
    // now, and ReadIfDue queues it at most once a period.
    void SetJoinedReads(std::function<bool()> joined) { m_joined = std::move(joined); }
    void ReadIfDue();
    // A value of register 129.
    void Show(int32_t status);
    // "Drive fault: Over Current, Over Load"; empty when the word shows none.
    static QString FaultText(int32_t status);
    bool Faulted() const { return m_bFaulted; }

private:
    void ReadNow();

    QLabel& m_field;
    IScreenLink& m_link;
    std::function<bool()> m_mayRead;
    QTimer m_timer;
    std::function<bool()> m_joined;
    QElapsedTimer m_sinceRead;
    bool m_bFaulted = false;
};
