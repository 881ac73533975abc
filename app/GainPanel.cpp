/*
 * Keeps two flags per gain box, edited and showing the drive's value, and writes the edited boxes
 * one by one. Display and FollowWrite bring values in from the link, typing arrives through the
 * boxes' signals, and WriteEditedGains checks all edited texts before it queues anything. Between
 * writes it waits for the bus while still pumping messages, so other handlers, even a second
 * Enter, can run in the middle of a write; m_bWriting turns that second run away.
 */
#include "app/GainPanel.h"

#include "app/AppTexts.h"
#include "app/ServoMainDlgIds.h"
#include "link/DriveRegisters.h"
#include "params/RegisterText.h"
#include "platform/core/MessageBox.h"
#include "platform/qt/MessagePump.h"

#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <vector>

CGainPanel::CGainPanel(CDialog& window, IScreenLink& link, CProgressDlg& progress)
    : m_window(window), m_link(link), m_progress(progress)
{
    // The flag arrays are indexed by a box's place in kGains, so the table must not outgrow them.
    Q_ASSERT(kGains.size() <= static_cast<size_t>(kFlagCount));
}

void CGainPanel::ConnectBoxes()
{
    for (size_t i = 0; i < kGains.size(); ++i) {
        if (auto* box = qobject_cast<QLineEdit*>(m_window.GetDlgItem(kGains[i].boxId))) {
            // textChanged also fires when the program sets the text, textEdited only when the
            // person types. A value set by code therefore marks the box edited but does not by
            // itself end its "shows the drive" state.
            QObject::connect(box, &QLineEdit::textChanged, &m_window, [this, i] { m_bEdited[i] = true; });
            QObject::connect(box, &QLineEdit::textEdited, &m_window, [this, i] { m_bShowsDrive[i] = false; });
        }
    }
}

bool CGainPanel::IsGainBox(const QWidget* w) const
{
    for (const Gain& g : kGains)
        if (w && w == m_window.GetDlgItem(g.boxId))
            return true;
    return false;
}

bool CGainPanel::Display(int address, int32_t value)
{
    for (size_t i = 0; i < kGains.size(); ++i) {
        if (kGains[i].address != address)
            continue;
        m_window.SetDlgItemText(kGains[i].boxId, QString::number(value));
        m_bEdited[i] = true;  // also when the text was already the same
        m_bShowsDrive[i] = true;
        return true;
    }
    return false;
}

bool CGainPanel::FollowWrite(int address, int32_t value)
{
    for (size_t i = 0; i < kGains.size(); ++i) {
        if (kGains[i].address != address)
            continue;
        m_window.SetDlgItemText(kGains[i].boxId, QString::number(value));
        // Must follow SetDlgItemText: a changed text sets the edited flag through the signal, and
        // clearing it earlier would leave the confirmed value marked for writing.
        m_bEdited[i] = false;
        m_bShowsDrive[i] = true;
        return true;
    }
    return false;
}

void CGainPanel::DropForgottenValues()
{
    for (size_t i = 0; i < kGains.size(); ++i) {
        // A box with typed text has m_bShowsDrive false and is skipped, which is what keeps the
        // person's input.
        if (!m_bShowsDrive[i] || m_link.RegisterKnown(kGains[i].address))
            continue;
        m_window.SetDlgItemText(kGains[i].boxId, QString());
        m_bEdited[i] = false;
        m_bShowsDrive[i] = false;
    }
}

CGainPanel::Wait CGainPanel::WaitForBus()
{
    QElapsedTimer waited;
    waited.start();
    while (!m_link.BusFree()) {
        if (!m_link.LinkUp())
            return Wait::LinkLost;
        if (waited.elapsed() > kBusWaitLimitMs)
            return Wait::TimedOut;
        SleepUiMs(kBusPollMs);
        PumpMessage(0);  // handles what is pending, never waits for more
    }
    // The loop also ends when the bus is free because the link has gone, so the link is asked once
    // more before a write is allowed.
    return m_link.LinkUp() ? Wait::Free : Wait::LinkLost;
}

void CGainPanel::PumpFor(int ms)
{
    QElapsedTimer waited;
    waited.start();
    // The time left is taken anew from the clock on each round, so a slow message handler shortens
    // the rest of the pause instead of lengthening it.
    for (qint64 left = ms; left > 0; left = ms - waited.elapsed())
        PumpMessage(static_cast<int>(std::min<qint64>(left, 10)));
}

void CGainPanel::EndRun()
{
    m_progress.DestroyWindow();
    m_window.EnableDlgItem(MainIds::kMonitor, true);
    m_bWriting = false;
}

void CGainPanel::WriteEditedGains()
{
    if (m_bWriting || !m_link.LinkUp())
        return;
    int count = 0;
    for (bool edited : m_bEdited)
        count += edited ? 1 : 0;
    if (count == 0)
        return;

    std::vector<BoxText> boxes;
    for (size_t i = 0; i < kGains.size(); ++i)
        if (m_bEdited[i])
            boxes.push_back({kGains[i].label, m_window.GetDlgItemText(kGains[i].boxId).toStdString()});
    // One bad box refuses the whole run, before the progress window opens or any flag is cleared.
    if (const std::string bad = BadBoxesMessage(boxes); !bad.empty()) {
        ShowMessageBox(bad);
        return;
    }
    if (!m_progress.Open())
        return;  // the window serves another run
    m_bWriting = true;
    m_progress.SetCaptionLine(QString::fromUtf8(kGainWriteCaption));
    m_window.EnableDlgItem(MainIds::kMonitor, false);

    int done = 0;
    for (int i = 0; i < kFlagCount; ++i) {
        if (!m_bEdited[i])
            continue;
        ++done;
        // With three edited boxes the bar goes to 33, 66 and 100; it moves before the write is
        // queued, not when the drive confirms it.
        m_progress.m_progress.SetPos(static_cast<int>(static_cast<float>(done) / static_cast<float>(count) * 100.0f));
        const Wait wait = WaitForBus();
        // Boxes already queued have lost their flag, while this one and those after it keep
        // theirs, so the next Enter goes on with what is left.
        if (wait != Wait::Free) {
            EndRun();
            ShowMessageBox(wait == Wait::LinkLost ? kGainWriteLinkLostText : kGainWriteBusTimeoutText);
            return;
        }
        if (static_cast<size_t>(i) < kGains.size()) {
            // Read now: the box may have changed while the bus was busy.
            const auto value =
                ParseRegisterText(m_window.GetDlgItemText(kGains[static_cast<size_t>(i)].boxId).toStdString());
            if (!value)
                continue;  // stays edited; the next Enter reports it
            m_link.QueueWrite(kGains[static_cast<size_t>(i)].address, *value);
            m_progress.m_stStatus.SetWindowText(QString::fromUtf8(kGainWriteStatus[i]));
        }
        // Cleared in the same round that read the text, with no message pump between, so a change
        // typed during the next wait marks the box again and is not lost.
        m_bEdited[i] = false;
    }
    m_progress.m_stStatus.SetWindowText(QString::fromUtf8(kGainWriteDoneText));
    // The writes are still on their way: the pause keeps handling messages, so
    // that their answers are taken in time (a second run is still refused).
    PumpFor(kDonePauseMs);
    EndRun();
}
