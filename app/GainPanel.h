#pragma once
// The "Gain" box of the main window: the nine gain boxes show the gain values
// that reach the main window, every change of a box marks it edited, and Enter
// writes the edited boxes (checked first) with a progress window.
#include "link/RegisterTable.h"
#include "link/ScreenLink.h"
#include "params/ProgressDlg.h"
#include "platform/qt/Dialog.h"

#include <array>
#include <cstdint>
#include <span>

class CGainPanel {
public:
    static constexpr int kFlagCount = 20;
    static constexpr int kBusPollMs = 2;
    // The scheduler gives up on a request after about 2.1 s; a wait for the bus
    // that lasts longer than this ends the write.
    static constexpr int kBusWaitLimitMs = 3000;
    static constexpr int kDonePauseMs = 200;

    // The gain boxes in the order of their edited flags (also the order of
    // the writes): the register table's boxes of the gain panel.
    using Gain = ScreenBox;
    static inline const std::span<const Gain> kGains = BoxesOn(RegisterScreen::GainPanel);

    CGainPanel(CDialog& window, IScreenLink& link, CProgressDlg& progress);

    // Marks a box edited on every change of its text.
    void ConnectBoxes();
    // `w` is one of the nine gain boxes.
    bool IsGainBox(const QWidget* w) const;
    // A value notice: shows a gain register's value in its box (and marks it
    // edited); false for any other address.
    bool Display(int address, int32_t value);
    // A write the drive confirmed, from any screen: the box shows what the
    // drive now holds and has nothing left to write; false for another address.
    bool FollowWrite(int address, int32_t value);
    // After a lost link, a Disconnect or another port: a box that showed the
    // drive's value, which the link no longer knows, is emptied and has
    // nothing to write; what the person typed stays, marked.
    void DropForgottenValues();
    // Enter with the link up: writes every edited box. Refuses, with a message
    // and nothing queued, when a box to write holds no register value.
    void WriteEditedGains();
    bool Writing() const { return m_bWriting; }
    // Per flag (kGains' order): the box has a value to write.
    const std::array<bool, kFlagCount>& EditedFlags() const { return m_bEdited; }

private:
    enum class Wait { Free, LinkLost, TimedOut };
    Wait WaitForBus();
    void EndRun();
    static void PumpFor(int ms);

    CDialog& m_window;
    IScreenLink& m_link;
    CProgressDlg& m_progress;
    std::array<bool, kFlagCount> m_bEdited{};
    bool m_bWriting = false;
    std::array<bool, kFlagCount> m_bShowsDrive{};  // per flag: the box holds the drive's value, not typing
};
