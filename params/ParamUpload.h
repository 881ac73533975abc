#pragma once
// The two uploads of the main window, full ("Para UpLoad", 165 registers) and
// gain ("UpLoad" of the gain panel, nine registers): they queue the reads,
// count every value notice in the progress window, and close it 500 ms after
// the notice at which the scheduler's table has run empty.
#include "link/ScreenLink.h"
#include "params/ProgressDlg.h"

#include <QTimer>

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

    bool Running() const { return m_bUploading; }

    bool m_bUploading = false;
    int m_nAnswerCount = 0;
    int m_nExpectedCount = 0;

private:
    bool Begin(int expected);
    void FinishAfterPostedNotices();
    void Finish();

    bool m_bClosing = false;
    bool m_bDraining = false;
    IScreenLink& m_link;
    CProgressDlg& m_progress;
    // The last burst can be proven after its notices were handled (a quiet
    // point with nothing to commit); while an upload runs this looks again
    // every few milliseconds, so the window closes even when no further
    // notice comes.
    QTimer m_lateCheck;
};
