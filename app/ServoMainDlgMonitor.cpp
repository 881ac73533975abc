// The main window's monitoring: the channel, time, colour and width controls,
// timer 1 with its sample request, the sample hook and the statistics rows.
// The arithmetic and the buffers live in monitor/.
#include "app/ServoMainDlg.h"

#include "app/CurveFileTexts.h"
#include "monitor/AnalysisTexts.h"
#include "monitor/AnalysisWindow.h"
#include "monitor/CurveCsv.h"
#include "platform/core/FileDialog.h"
#include "platform/core/MessageBox.h"

#include <QImage>
#include <QMenu>
#include <QSaveFile>

#include <array>
#include <string>
#include <vector>

#include "monitor/ColorSwatch.h"
#include "monitor/CurveCtrl.h"
#include "monitor/MonitorSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/ColorDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>

using namespace MainIds;

// Connects the controls to their handlers and finds the plot and the swatches that the other
// monitoring methods use. A control that is absent or of another class makes qobject_cast return
// null; its connection is then skipped and the rest still work.
void CServoMainDlg::SetUpMonitor()
{
    m_pCurve = qobject_cast<CCurveCtrl*>(GetDlgItem(kCurve));
    for (int c = 0; c < 4; ++c) {
        m_pSwatch[c] = qobject_cast<CColorSwatch*>(GetDlgItem(kColorButtons[static_cast<size_t>(c)]));
        // The lambdas copy c, so each connection keeps its own channel number after the loop has
        // moved on.
        if (m_pSwatch[c])
            connect(m_pSwatch[c], &QAbstractButton::clicked, this, [this, c] { OnPickColor(c); });
        if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSignalCombos[static_cast<size_t>(c)])))
            connect(combo, &QComboBox::currentIndexChanged, this, [this, c] { OnSignalSelected(c); });
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kWidthEdits[static_cast<size_t>(c)])))
            connect(edit, &QLineEdit::textChanged, this, [this, c] { OnWidthChanged(c); });
    }
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kMonitorTime)))
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { OnMonitorTimeSelected(); });
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSampleTime)))
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { OnSampleTimeSelected(); });
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(kMonitor)))
        connect(button, &QAbstractButton::clicked, this, [this] { ToggleMonitor(); });
    // From here on the receive side reports sampled addresses to OnMonitorSample, which closes the
    // circle that OnMonitorTick opens by queuing the reads. The hook holds this window's pointer,
    // so it must not be called after the window is gone.
    m_link.Receive().SetMonitorHook([this](int address) { OnMonitorSample(address); });
    std::vector<QWidget*> boxes;
    // The boxes are gathered as four maxima, four minima and then four averages, twelve in all,
    // not channel by channel.
    for (const auto& fields : {kMaxFields, kMinFields, kAverageFields})
        for (int id : fields)
            boxes.push_back(GetDlgItem(id));
    m_statisticsBoxes.Attach(this, boxes);
    if (m_pCurve) {
        // With this policy Qt emits a signal for a right click on the plot instead of sending a
        // context menu event, so the plot gets its own longer menu.
        m_pCurve->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_pCurve, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { ShowCurveMenu(m_pCurve->mapToGlobal(at)); });
    }
}

void CServoMainDlg::ShowCurveMenu(const QPoint& globalPos)
{
    // The plot's own items first; the window's menu follows, About still last.
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(kSaveCurvesItem), this, [this] { SaveCurvesCsv(); });
    menu.addAction(QString::fromUtf8(kSavePlotItem), this, [this] { SavePlotPng(); });
    menu.addSeparator();
    // Enabled only while monitoring runs and no recording is under way. The state is taken once,
    // as the menu is built.
    menu.addAction(QString::fromUtf8(kRecordCsvItem), this, [this] { StartRecording(); })
        ->setEnabled(m_bMonitoring && !m_recorder.Recording());
    menu.addAction(QString::fromUtf8(kAnalyzeItem), this, [this] { OpenAnalysis(); })->setEnabled(!m_history.Empty());
    if (m_pSysMenu) {
        menu.addSeparator();
        // The window's menu is not itself opened here, so Qt would not emit this signal, and its
        // items would appear in whatever state they were last given.
        emit m_pSysMenu->aboutToShow();  // the window's items take their state
        // The actions are shared, not copied: QMenu::addActions takes no ownership, so they
        // outlive this local menu.
        menu.addActions(m_pSysMenu->actions());
    }
    // The menu lives on the stack and exec returns only once it has closed, so the pointer is
    // valid just for that time and must be cleared before the function returns.
    m_pCurveMenu = &menu;
    menu.exec(globalPos);
    m_pCurveMenu = nullptr;
}

// Builds the analysis window on first use and reuses it while the pointer is set. It is handed the
// history and a function that fetches the channels' signal, label, colour and width, so those are
// read at each call and not frozen at creation.
void CServoMainDlg::OpenAnalysis()
{
    if (!m_pAnalysis) {
        m_pAnalysis = new CAnalysisWindow(
            m_history,
            [this] {
                CAnalysisWindow::Channels channels{};
                // Without a plot the loop body never runs and the channels keep their
                // value-initialised contents.
                for (int c = 0; c < curve::kChannels && m_pCurve; ++c)
                    channels[static_cast<size_t>(c)] = {m_pCurve->m_nSignal[c], m_pCurve->m_strLabel[c],
                                                        m_pCurve->m_crColor[c], m_pCurve->m_nPenWidth[c]};
                return channels;
            },
            this);
    }
    // A reused window may have been filled from an earlier state of the history, so it is reloaded
    // before it is shown.
    m_pAnalysis->Reload();
    m_pAnalysis->show();
    m_pAnalysis->raise();
}

// Clearing and taking the start time belong together: samples are stamped in milliseconds since
// this start, so older ones left in the history would be on another time base.
void CServoMainDlg::StartHistory()
{
    m_history.Clear();
    m_nMonitorStartNs = SteadyClock::Instance().Now();
}

// Returns false for a cancelled dialog as well as for a failed write; only the failed write shows
// a message.
bool CServoMainDlg::SaveCurvesCsv()
{
    if (!m_pCurve)
        return false;
    const std::string path = ShowFileDialog(FileDialogMode::Save, kSaveCurvesCaption, kCurvesFilter,
                                            kSuggestedCurvesName);
    if (path.empty())
        return false;
    std::array<std::string, curve::kChannels> labels;
    for (int c = 0; c < curve::kChannels; ++c)
        labels[static_cast<size_t>(c)] = m_pCurve->m_strLabel[c].toStdString();
    const std::string csv = CurvesCsv(*m_pCurve, labels, m_nSamplePeriodMs);
    QSaveFile file(QString::fromStdString(path));
    // The conditions run in order, so commit is reached only after a successful open and write.
    // QSaveFile replaces the target at commit, so a failure before that leaves an existing file as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv.data(), static_cast<qint64>(csv.size())) < 0 ||
        !file.commit()) {
        ShowMessageBox(QString::fromUtf8(kCannotWriteText).arg(QString::fromStdString(path)).toStdString());
        return false;
    }
    return true;
}

bool CServoMainDlg::SavePlotPng()
{
    if (!m_pCurve)
        return false;
    const std::string path = ShowFileDialog(FileDialogMode::Save, kSavePlotCaption, kPlotFilter,
                                            kSuggestedPlotName);
    if (path.empty())
        return false;
    QImage image;
    m_pCurve->Render(image);
    QSaveFile file(QString::fromStdString(path));
    // The format is named outright, so the file is a PNG whatever extension the user typed. As
    // with the CSV, nothing replaces the old file until commit.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        ShowMessageBox(QString::fromUtf8(kCannotWriteText).arg(QString::fromStdString(path)).toStdString());
        return false;
    }
    return true;
}

// Carries the starting values over to the plot and swatches, which SetUpMonitor must have found
// first; otherwise their pointers are not yet set.
void CServoMainDlg::InitMonitor()
{
    if (m_pCurve) {
        m_pCurve->m_nPoints = m_nPoints;
        m_pCurve->m_nSamplePeriodMs = m_nSamplePeriodMs;
        m_pCurve->m_nMsPerDivision = monitor::MsPerDivision(m_nWindowMs);
        // The control's final size comes from the window's layout.
        if (layout())
            layout()->activate();
        m_pCurve->CacheClientRect();
    }
    // Each colour is held in three places: m_crChannel, from which the colour dialog starts, the
    // swatch and the plot. OnPickColor updates the same three, and a change to one alone would
    // make them disagree.
    for (int c = 0; c < 4; ++c) {
        m_crChannel[c] = curve::kDefaultColors[c];
        if (m_pSwatch[c]) {
            m_pSwatch[c]->m_crColor = m_crChannel[c];
            m_pSwatch[c]->update();
        }
        if (m_pCurve)
            m_pCurve->m_crColor[c] = m_crChannel[c];
    }
}

void CServoMainDlg::OnSignalSelected(int channel)
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSignalCombos[static_cast<size_t>(channel)]));
    if (!combo || !m_pCurve)
        return;
    const int s = combo->currentIndex();
    // The combo's position is used directly as the signal number, so its items must follow the
    // order of m_strSignalName. Qt reports -1 when nothing is selected, and this check keeps that,
    // and any too large index, out of the name array.
    if (s < 0 || s >= kSignalCount)
        return;
    m_pCurve->SetChannelSignal(channel, s);
    // Set before the repaint, which draws at once and would otherwise show the old label with the
    // new signal.
    m_pCurve->m_strLabel[channel] = m_strSignalName[s];
    m_pCurve->repaint();
}

void CServoMainDlg::OnMonitorTimeSelected()
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kMonitorTime));
    if (!combo)
        return;
    m_nWindowMs = monitor::WindowMsAt(combo->currentIndex(), m_nWindowMs);
    // The point count depends on both window length and sample period, so this handler and
    // OnSampleTimeSelected each recompute it. Neither asks for a repaint.
    m_nPoints = monitor::PointsFor(m_nWindowMs, m_nSamplePeriodMs);
    if (m_pCurve) {
        m_pCurve->m_nPoints = m_nPoints;
        m_pCurve->m_nMsPerDivision = monitor::MsPerDivision(m_nWindowMs, m_pCurve->m_nTimeDivisions);
    }
}

void CServoMainDlg::OnSampleTimeSelected()
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kSampleTime));
    if (!combo)
        return;
    m_nSamplePeriodMs = monitor::SamplePeriodMsAt(combo->currentIndex(), m_nSamplePeriodMs);
    m_nPoints = monitor::PointsFor(m_nWindowMs, m_nSamplePeriodMs);
    if (m_pCurve) {
        m_pCurve->m_nPoints = m_nPoints;
        m_pCurve->m_nSamplePeriodMs = m_nSamplePeriodMs;
    }
    // A running timer keeps its old interval, so it is restarted with the new one. With monitoring
    // off it is left alone, since starting it here would begin sampling.
    if (m_bMonitoring) {
        KillTimer(kMonitorTimer);
        SetTimer(kMonitorTimer, m_nSamplePeriodMs);
    }
}

void CServoMainDlg::OnTimer(int id)
{
    if (id == kMonitorTimer)
        OnMonitorTick();
}

void CServoMainDlg::OnMonitorTick()
{
    // A request still awaiting its answer: this tick is lost, no catch-up.
    if (!m_link.Screens().BusFree() || !m_pCurve) {
        m_recorder.LostTick();
        return;
    }
    // Recording and showing come before the new reads are queued, so both work on what earlier
    // requests brought.
    RecordTick();
    ShowTick();  // what an answer that never came left unshown
    monitor::QueueSampleReads(m_pCurve->m_nSignal, [this](int address) {
        // The address is noted before its read is queued, so that OnMonitorSample can match the
        // answer to this tick however soon it arrives.
        m_tick.Expect(address);
        m_link.Screens().QueueRead(address);
    });
}

void CServoMainDlg::OnMonitorSample(int address)
{
    if (!m_pCurve)
        return;
    // Marked as answered before the value is judged, so that a rejected pair still counts and
    // can't keep the tick from completing.
    const bool tickDone = m_tick.Answered(address);
    const SignalInfo& info = SignalAt(static_cast<int>(SignalSampledAt(address)));
    // A second register of 0 or above means the value spans two registers. Unless both were read
    // together, the halves could belong to different moments and form a number the drive never
    // had. A negative one marks a single-register signal, which skips the check.
    if (info.second >= 0 && !m_link.Receive().ReadTogether(info.first, info.second)) {
        ++m_nTornPairs;  // lost, as a lost tick is
        m_recorder.LeftOut(static_cast<int>(info.signal));
    } else {
        RecordSample(info.signal);
        SampleStatistics stats;
        // Nanoseconds become whole milliseconds, the rest dropped: 12'900'000 ns after the start
        // gives 12.
        const int64_t sinceStartMs = (SteadyClock::Instance().Now() - m_nMonitorStartNs) / 1'000'000;
        // The history is passed only while monitoring runs, so an answer arriving after the stop
        // can still reach the buffers and the plot but is not added to the history.
        if (TakeMonitorSample(address, m_link.Receive().RegisterImageData(), m_nPoints, m_signalBuffers, *m_pCurve, stats,
                              m_bMonitoring ? &m_history : nullptr, sinceStartMs))
            m_tick.Take(stats, m_pCurve->m_nSignal);
    }
    // Normally the display waits for the tick's last answer, so the rows change together. Once
    // monitoring has stopped no later tick would show what is left, so each late answer is shown
    // at once.
    if (tickDone || !m_bMonitoring)
        ShowTick();
}

void CServoMainDlg::ShowTick()
{
    ShowStatistics(m_tick.TakeRows());
    if (m_pCurve)
        m_pCurve->UpdateIfStale();
}

void CServoMainDlg::ShowStatistics(const CMonitorTick::Rows& rows)
{
    m_statisticsBoxes.Hold();
    for (size_t c = 0; c < 4; ++c) {
        const CMonitorTick::Row& row = rows[c];
        switch (row.update) {
        // The continue belongs to the for loop, not the switch: this channel's three boxes keep
        // their text and the next row follows.
        case monitor::RowUpdate::Keep:
            continue;
        case monitor::RowUpdate::Zero:
            SetDlgItemText(kMaxFields[c], QStringLiteral("0"));
            SetDlgItemText(kMinFields[c], QStringLiteral("0"));
            SetDlgItemText(kAverageFields[c], QStringLiteral("0"));
            break;
        case monitor::RowUpdate::Values:
            SetDlgItemText(kMaxFields[c], QString::number(row.max));
            SetDlgItemText(kMinFields[c], QString::number(row.min));
            SetDlgItemText(kAverageFields[c], QString::number(row.average));
            break;
        }
    }
}

void CServoMainDlg::OnPickColor(int channel)
{
    COLORREF chosen = m_crChannel[channel];
    // Anything but OK leaves before a colour is stored, so cancelling changes nothing.
    if (ShowColorDialog(m_crChannel[channel], chosen) != IDOK)
        return;
    m_crChannel[channel] = chosen;
    if (m_pSwatch[channel]) {
        m_pSwatch[channel]->m_crColor = chosen;
        m_pSwatch[channel]->update();
    }
    if (m_pCurve) {
        m_pCurve->m_crColor[channel] = chosen;
        m_pCurve->repaint();
    }
}

// Runs at every change of the text, so typing 12 sets width 1 and then 12. Empty or non-numeric
// text makes toInt return 0, and that 0 is stored as the width.
void CServoMainDlg::OnWidthChanged(int channel)
{
    if (m_pCurve)
        m_pCurve->m_nPenWidth[channel] = GetDlgItemText(kWidthEdits[static_cast<size_t>(channel)]).toInt();
}
