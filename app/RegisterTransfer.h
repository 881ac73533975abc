#pragma once
// Reads or writes a set of registers through the screens' link and waits for
// the drive, counting the answers in the owner's progress window. While it
// runs, an invisible window of its own is the target window, so the answers
// reach it rather than the screens; the previous target is put back after.
// The wait is a nested loop that leaves user input for later; it ends when
// every answer came, when the link is lost, or after kLimitMs.
#include "platform/qt/Dialog.h"

#include <set>
#include <utility>
#include <vector>

class CProgressDlg;
class IScreenLink;

class CRegisterTransfer : public CDialog {
    Q_OBJECT
public:
    static constexpr int kLimitMs = 30000;
    static constexpr int kPollMs = 10;

    CRegisterTransfer(IScreenLink& link, CProgressDlg& progress, QWidget* parent = nullptr);

    // The drive's values, from the register image once each address answered.
    bool Read(const std::vector<int>& addresses, std::vector<int>& values);
    // Writes, then reads each register back into readBack (aligned with writes).
    bool Write(const std::vector<std::pair<int, int>>& writes, std::vector<int>& readBack);

    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    template <class Done>
    bool Wait(Done done);
    bool ReadInto(const std::vector<int>& addresses, std::vector<int>& values, int fromPercent);
    void ShowProgress(int percent, int address);

    IScreenLink& m_link;
    CProgressDlg& m_progress;
    std::set<int> m_waiting;  // addresses whose answer has not come yet
    size_t m_nExpected = 0;
    int m_nFromPercent = 0;
};
