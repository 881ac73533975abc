/*
 * Queues reads of the run status word and turns the value that comes back into a warning label.
 * LinkUp starts and stops a timer that drives ReadNow; while the joined callback answers true, the
 * timer's reads are skipped and ReadIfDue queues them at the other part's pace. Neither waits for
 * an answer: the value is shown when Show is called with it.
 */
#include "app/DriveFaultField.h"

#include "link/DriveRegisters.h"
#include "link/ScreenLink.h"
#include "params/RunStatusLamps.h"

#include <QLabel>

CDriveFaultField::CDriveFaultField(QLabel& field, IScreenLink& link, std::function<bool()> mayRead)
    : m_field(field), m_link(link), m_mayRead(std::move(mayRead))
{
    m_timer.setInterval(kReadPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { ReadNow(); });
    m_field.setObjectName(QStringLiteral("driveFaultStatic"));
    m_field.setFrameShape(QFrame::Panel);
    m_field.setFrameShadow(QFrame::Sunken);
    m_field.setAlignment(Qt::AlignCenter);
    m_field.setMinimumHeight(24);
    m_field.hide();
}

QString CDriveFaultField::FaultText(int32_t status)
{
    QString names;
    for (const RunStatusLamp& lamp : kRunStatusLamps) {
        // Only lamps marked as faults count, and a green one means that its fault is not present.
        if (!lamp.fault || LampGreen(lamp, status))
            continue;
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromLatin1(lamp.name);
    }
    return names.isEmpty() ? QString() : QStringLiteral("Drive fault: ") + names;
}

void CDriveFaultField::LinkUp(bool up)
{
    if (up) {
        // A repeated "up" leaves the running timer alone, so it neither shifts the period nor
        // queues an extra read; the first one reads at once instead of a second later.
        if (!m_timer.isActive()) {
            m_timer.start();
            ReadNow();
        }
        return;
    }
    m_timer.stop();
    m_bFaulted = false;
    m_field.clear();
    m_field.hide();
}

void CDriveFaultField::Show(int32_t status)
{
    const QString text = FaultText(status);
    m_bFaulted = !text.isEmpty();
    m_field.setText(text);
    m_field.setToolTip(m_bFaulted ? QStringLiteral("The run status word (register 129) shows a fault; Run Status "
                                                   "shows every lamp.")
                                  : QString());
    // White on red, readable whatever the style's palette.
    m_field.setStyleSheet(m_bFaulted ? QStringLiteral("QLabel { background: #c00000; color: white; font-weight: bold; "
                                                      "padding: 0 8px; }")
                                     : QString());
    m_field.setVisible(m_bFaulted);
}

void CDriveFaultField::ReadNow()
{
    if (!m_link.LinkUp()) {
        LinkUp(false);
        return;
    }
    if ((m_mayRead && !m_mayRead()) || (m_joined && m_joined()))
        return;  // not now, or in another part's burst
    m_link.QueueRead(kRegRunStatus);
    m_sinceRead.start();
}

void CDriveFaultField::ReadIfDue()
{
    if (!m_timer.isActive() || !m_link.LinkUp() || (m_mayRead && !m_mayRead()))
        return;
    // Called every 100 ms, this queues at 0, returns from 100 to 900 and queues again at 1000.
    // Before the first read the clock is invalid and holds nothing back.
    if (m_sinceRead.isValid() && m_sinceRead.elapsed() < kReadPeriodMs)
        return;
    m_link.QueueRead(kRegRunStatus);
    m_sinceRead.start();
}
