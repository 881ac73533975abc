#pragma once
// The two uploads of the main window, full ("Para UpLoad", 165 registers) and
// gain ("UpLoad" of the gain panel, nine registers): they queue the reads,
// count every value notice in the progress window, and close it 500 ms after
// the notice at which the scheduler's table has run empty.
#include "link/ScreenLink.h"
#include "params/ProgressDlg.h"

#include <QTimer>

#include <functional>
#include <span>

class CParamUpload {
public:
    static constexpr int kClosePauseMs = 500;

    CParamUpload(IScreenLink& link, CProgressDlg& progress);

    // False (and nothing started) while an upload runs or the progress window
    // is in use by another run.
    bool StartFull();
    bool StartGains(WindowHandle mainWindow);
    // The upload step, for every notice while an upload runs.
    void Step(int address);
    // The link is lost: the window goes, the upload ends.
    void End();
    // Cancel in the progress window (or Escape): the reads not yet answered
    // are taken back, the values read so far stay, nothing is written; the
    // request on the line finishes, and the link stays up.
    void Cancel();
    // How the owner takes back queued reads (CRegisterScheduler::DropQueuedReads). Without
    // one, an upload cannot be cancelled and its window has no Cancel.
    using ReadDropper = std::function<void(std::span<const int> addresses)>;
    void SetReadDropper(ReadDropper drop) { m_dropReads = std::move(drop); }

    bool Running() const { return m_bUploading; }

    bool m_bUploading = false;
    int m_nAnswerCount = 0;
    int m_nExpectedCount = 0;

private:
    bool Begin(int expected, std::span<const int> addresses);
    void FinishAfterPostedNotices();
    void Finish();

    bool m_bClosing = false;
    bool m_bDraining = false;
    IScreenLink& m_link;
    CProgressDlg& m_progress;
    ReadDropper m_dropReads;
    std::span<const int> m_addresses;  // of the upload that runs
    // The last burst can be proven after its notices were handled (a quiet
    // point with nothing to commit); while an upload runs this looks again
    // every few milliseconds, so the window closes even when no further
    // notice comes.
    QTimer m_lateCheck;
};
