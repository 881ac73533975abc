#pragma once
// The window's commissioning report, from the menu item to the file: the
// refusals (no link, monitoring, another transfer), the dialog, then every
// register of the report read fresh from the drive with the progress window
// and its Cancel, and the report made and saved whole. The reads run on the
// window's own loop: this object is the target window while they are under
// way, counts the value notices, and ends on the last one, on Cancel, on a
// lost link or after kLimitMs. Nothing is written unless every value came.
// With the window's analysis view open, the report holds the step responses
// of the signals it shows between its cursors.
#include "app/ReportDlg.h"
#include "platform/qt/Dialog.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <set>
#include <string>

class CDriveLink;
class CProgressDlg;
struct ReportHeader;

class CReportDlgRun : public CDialog {
    Q_OBJECT
public:
    static constexpr int kLimitMs = 30000;
    // How often the run looks at the link while it waits for values.
    static constexpr int kCheckMs = 20;

    CReportDlgRun(CDriveLink& link, CProgressDlg& progress, QWidget* parent = nullptr);
    ~CReportDlgRun() override;

    // The menu item: says why when no report can be made now (`monitoring`,
    // `busy`: an upload or a write of the window's own runs); else the
    // dialog, then the reads.
    void Offer(bool monitoring, bool busy);
    // Starts the reads for `request`; false (and a box) when the link is down
    // or the progress window serves another run.
    bool Start(ReportRequest request);
    // The reads not yet answered are taken back; nothing is saved.
    void Cancel();
    bool Running() const { return m_bRunning; }

    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    void Check();
    // Ends the reads: the target window back, the progress window gone.
    void End();
    void Fail(const QString& why);
    void Finish();
    void ShowProgress(int address);

    CDriveLink& m_link;
    // The window's own; gone before this object when the window is destroyed.
    QPointer<CProgressDlg> m_progress;
    ReportRequest m_request;
    std::set<int> m_waiting;  // addresses whose value has not come yet
    size_t m_nExpected = 0;
    WindowHandle m_previousTarget = 0;
    bool m_bRunning = false;
    bool m_bDraining = false;
    QTimer m_check;
    QElapsedTimer m_clock;
};

// What the report says of the window's link: port, adapter, baud, format,
// slave address and the counts since the port was opened.
ReportHeader WindowReportHeader(const CDriveLink& link);
