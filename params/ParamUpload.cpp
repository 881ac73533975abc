#include "params/ParamUpload.h"

#include "link/DriveRegisters.h"
#include "params/ParamsTexts.h"
#include "params/UploadProgress.h"
#include "platform/qt/MessagePump.h"
#include "platform/qt/QtMessageSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>

namespace {

constexpr int kLateCheckMs = 5;

constexpr std::array<int, kRegisterCount> kAllRegisters = [] {
    std::array<int, kRegisterCount> all{};
    for (int address = kRegFirst; address <= kRegLast; ++address)
        all[static_cast<size_t>(address)] = address;
    return all;
}();

}  // namespace

CParamUpload::CParamUpload(IScreenLink& link, CProgressDlg& progress) : m_link(link), m_progress(progress)
{
    m_lateCheck.setInterval(kLateCheckMs);
    QObject::connect(&m_lateCheck, &QTimer::timeout, [this] {
        if (m_bUploading && m_link.AllDone())
            FinishAfterPostedNotices();
    });
}

bool CParamUpload::Begin(int expected, std::span<const int> addresses)
{
    if (m_bUploading || m_progress.IsWindowCreated())
        return false;
    m_addresses = addresses;
    if (m_dropReads)
        m_progress.SetCancelAction([this] { Cancel(); });
    m_nAnswerCount = 0;
    m_link.BeginWatch();
    m_nExpectedCount = expected;
    m_lateCheck.start();
    return true;
}

bool CParamUpload::StartFull()
{
    if (!Begin(kFullUploadExpected, kAllRegisters))
        return false;
    m_link.QueueReads(kAllRegisters);
    m_bUploading = true;
    m_progress.Open();
    m_progress.SetCaptionLine(QString::fromUtf8(kUploadCaption));
    return true;
}

bool CParamUpload::StartGains(WindowHandle mainWindow)
{
    if (!Begin(kGainUploadExpected, kGroupGainPanel))
        return false;
    m_bUploading = true;
    m_progress.Open();
    m_progress.SetCaptionLine(QString::fromUtf8(kUploadCaption));
    m_link.SetTargetWindow(mainWindow);
    m_link.QueueReads(kGroupGainPanel);
    return true;
}

void CParamUpload::Step(int address)
{
    if (!m_bUploading || m_bClosing)
        return;
    ++m_nAnswerCount;
    m_progress.m_stStatus.SetWindowText(QString::fromStdString(UploadStatusText(address)));
    m_progress.m_progress.SetPos(UploadPercent(m_nAnswerCount, m_nExpectedCount));
    if (!m_bDraining && m_link.AllDone())
        FinishAfterPostedNotices();
}

void CParamUpload::FinishAfterPostedNotices()
{
    // A burst's values are posted together when it is proven, and the table
    // has run empty by then: the notices still posted are this upload's, and
    // are counted (each one steps) before the window closes.
    m_bDraining = true;
    QCoreApplication::sendPostedEvents(&QtMessageSink::Instance(), 0);
    m_bDraining = false;
    if (m_bUploading && !m_bClosing && m_link.AllDone())
        Finish();
}

void CParamUpload::Finish()
{
    m_lateCheck.stop();
    // The pause keeps handling messages (monitor reads may be on their way);
    // notices that come in it are not counted any more.
    m_bClosing = true;
    QElapsedTimer waited;
    waited.start();
    for (qint64 left = kClosePauseMs; left > 0 && m_bUploading; left = kClosePauseMs - waited.elapsed())
        PumpMessage(static_cast<int>(std::min<qint64>(left, 10)));
    m_bClosing = false;
    if (!m_bUploading)
        return;  // the link was lost in the pause: End() did the rest
    m_link.EndWatch();
    m_bUploading = false;
    m_progress.DestroyWindow();
}

void CParamUpload::Cancel()
{
    if (!m_bUploading || !m_dropReads)
        return;
    m_dropReads(m_addresses);
    End();
}

void CParamUpload::End()
{
    m_lateCheck.stop();
    m_progress.DestroyWindow();
    if (m_bUploading) {
        m_bUploading = false;
        m_link.EndWatch();
    }
}
