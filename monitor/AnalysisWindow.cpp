/*
 * Shows a live sample history with figures for the stretch between two cursors, and writes that
 * stretch or the picture to a file. A timer compares the history's counters and the channel
 * settings with those last loaded and calls Reload on a difference. Reload brings the followed
 * series up to date, hands pointers to them to the plot, then places the cursors and refills the
 * pair list. Cursor moves by mouse arrive through CursorsMoved; moves made in code go through
 * SetCursors, which refreshes the tables itself. The readings, step figures and CSV use the series
 * as last loaded.
 */
#include "monitor/AnalysisWindow.h"

#include "monitor/AnalysisTexts.h"
#include "monitor/HistoryCsv.h"
#include "monitor/HistoryReadings.h"
#include "monitor/SignalCatalog.h"
#include "monitor/StepFigures.h"
#include "monitor/StepPairs.h"
#include "monitor/WholeFile.h"
#include "platform/core/FileDialog.h"
#include "platform/core/MessageBox.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace {

// A COLORREF holds red in its lowest byte, so 0x0000FF is red, not blue; handing the number
// straight to QColor would swap the two.
QColor ToColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// Fixed notation keeps long times out of exponent form; with the default of no decimals,
// milliseconds are rounded to whole numbers.
QString Number(double v, int decimals = 0)
{
    return QString::number(v, 'f', decimals);
}

// Compares the fields of ChannelSetting one by one. A field added there must be added here too, or
// a change in it will not cause a reload.
bool SameChannels(const CAnalysisWindow::Channels& a, const CAnalysisWindow::Channels& b)
{
    for (size_t c = 0; c < a.size(); ++c)
        if (a[c].signal != b[c].signal || a[c].color != b[c].color || a[c].width != b[c].width ||
            a[c].label != b[c].label)
            return false;
    return true;
}

// Copies the samples of the index range, whose last is one past the end: first 3 and last 7 give
// four samples. FillStepFigures puts the two times in order before it calls this.
std::vector<TimedValue> Between(const CSampleHistory::Series& s, double fromMs, double toMs)
{
    const history::IndexRange r = history::SamplesBetween(s.timeMs, fromMs, toMs);
    std::vector<TimedValue> out;
    out.reserve(r.last - r.first);
    for (size_t i = r.first; i < r.last; ++i)
        out.push_back({static_cast<double>(s.timeMs[i]), static_cast<double>(s.value[i])});
    return out;
}

// "Cannot write ...", and why when that is known.
void CannotWrite(const std::string& path, const QString& why)
{
    QString text = QString::fromUtf8(kCannotWriteFile).arg(QString::fromStdString(path));
    if (!why.isEmpty())
        text += QStringLiteral("\n") + why;
    ShowMessageBox(text.toStdString());
}

}  // namespace

// Builds the widgets and starts the timer but loads nothing: the tables and plot stay empty until
// the first Reload, from the caller or the timer. The history is kept by reference and must
// outlive the window.
CAnalysisWindow::CAnalysisWindow(CSampleHistory& history, ChannelsSource channels, QWidget* parent)
    : QDialog(parent), m_history(history), m_channelsSource(std::move(channels))
{
    setWindowTitle(QString::fromUtf8(kAnalysisTitle));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(1000, 720);

    m_pPlot = new CAnalysisPlot(this);
    m_pPlot->setMinimumHeight(320);
    // Reached when the user drags or clicks a cursor; SetCursors blocks this signal and updates
    // the tables on its own.
    connect(m_pPlot, &CAnalysisPlot::CursorsMoved, this, [this] {
        UpdateReadings();
        UpdateStepFigures();
    });

    auto* hint = new QLabel(QString::fromUtf8(kMouseHint), this);
    m_pCursorTimes = new QLabel(this);

    m_pReadings = new QTableWidget(0, kColumns, this);
    m_pReadings->setHorizontalHeaderLabels(
        {"at A", "at B", QString::fromUtf8("\u0394 (B - A)"), "Min", "Max", "Average"});
    m_pReadings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns as wide as their texts at the font's size, whatever the dpi;
    // the table keeps the width they need.
    m_pReadings->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pReadings->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pReadings->horizontalHeader()->setStretchLastSection(true);
    m_pReadings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pReadings->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_pReadings->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_pPairs = new QComboBox(this);
    connect(m_pPairs, &QComboBox::currentIndexChanged, this, [this] { UpdateStepFigures(); });
    m_pStep = new QTableWidget(kStepRows, 1, this);
    m_pStep->setVerticalHeaderLabels({"Step", "Overshoot", "Rise time 10-90 %", "Settling time 2 %", "Error RMS"});
    m_pStep->horizontalHeader()->hide();
    m_pStep->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pStep->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pStep->horizontalHeader()->setStretchLastSection(true);
    m_pStep->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pStep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pStep->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_pStep->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // FillStepFigures writes into these items without a null check, so each row needs one from the
    // start.
    for (int row = 0; row < kStepRows; ++row)
        m_pStep->setItem(row, 0, new QTableWidgetItem);

    auto* fit = new QPushButton(QString::fromUtf8(kFitButton), this);
    // Fit changes the ranges without drawing, hence the replot.
    connect(fit, &QPushButton::clicked, this, [this] {
        m_pPlot->Fit();
        m_pPlot->replot();
    });
    auto* cursors = new QPushButton(QString::fromUtf8(kCursorsIntoViewButton), this);
    connect(cursors, &QPushButton::clicked, this, [this] { CursorsIntoView(); });
    auto* clear = new QPushButton(QString::fromUtf8(kClearHistoryButton), this);
    connect(clear, &QPushButton::clicked, this, [this] { ClearHistory(); });
    auto* csv = new QPushButton(QString::fromUtf8(kExportRangeButton), this);
    connect(csv, &QPushButton::clicked, this, [this] { ExportRangeCsv(); });
    auto* png = new QPushButton(QString::fromUtf8(kSaveViewButton), this);
    connect(png, &QPushButton::clicked, this, [this] { SaveViewPng(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fit);
    buttons->addWidget(cursors);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(csv);
    buttons->addWidget(png);

    auto* step = new QVBoxLayout;
    auto* pairRow = new QHBoxLayout;
    pairRow->addWidget(new QLabel(QString::fromUtf8(kStepPairLabel), this));
    pairRow->addWidget(m_pPairs, 1);
    step->addLayout(pairRow);
    step->addWidget(m_pStep);

    auto* figures = new QHBoxLayout;
    figures->addWidget(m_pReadings, 3);
    figures->addLayout(step, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pPlot, 1);
    layout->addWidget(hint);
    layout->addWidget(m_pCursorTimes);
    layout->addLayout(figures);
    layout->addLayout(buttons);

    // While the window is hidden a tick does nothing. The loaded counts stay behind meanwhile, so
    // the first tick after it is shown again catches up. The channel source is asked only when
    // both counters are unchanged.
    m_pReload = new QTimer(this);
    connect(m_pReload, &QTimer::timeout, this, [this] {
        if (isVisible() && (m_history.Appended() != m_nLoaded || m_history.Clears() != m_nClears ||
                            !SameChannels(m_channelsSource(), m_channels)))
            Reload();
    });
    m_pReload->start(kReloadMs);
}

// The references handed out end up as pointers in m_series and in the plot. They hold because a
// std::map does not move its entries when others are added, and this class removes none; a
// container that relocates would leave them dangling. Signal 0 gets a shared empty series, so
// callers need no null check.
const CSampleHistory::Series& CAnalysisWindow::Followed(int signal)
{
    static const CSampleHistory::Series kNone;
    if (signal <= 0)
        return kNone;
    // The first argument is the key, the second builds the series for that signal; a signal
    // already followed keeps its entry and the samples it has read.
    auto it = m_followed.try_emplace(signal, signal).first;
    it->second.Update(m_history);
    return it->second.Series();
}

// The order matters: the series are updated before the plot copies their points, the plot has its
// channels before the cursors snap to them, and the pair list comes last because it asks which
// followed series hold samples.
void CAnalysisWindow::Reload()
{
    m_channels = m_channelsSource();
    // Must be tested before the next assignment overwrites the old count.
    if (m_history.Clears() != m_nClears)
        m_bFitted = false;  // cleared since: a new run
    m_nClears = m_history.Clears();
    // Noted before the samples are read, so anything appended afterwards makes the next tick see a
    // difference.
    m_nLoaded = m_history.Appended();
    std::array<CAnalysisPlot::Channel, CAnalysisPlot::kChannels> shown{};
    for (size_t c = 0; c < m_channels.size(); ++c) {
        const ChannelSetting& ch = m_channels[c];
        // Set for hidden channels as well, which point to the empty series; the loop over m_series
        // below can therefore dereference each entry.
        m_series[c] = &Followed(ch.signal);
        shown[c] = {
            ch.signal,  ch.label, ToColor(ch.color), ch.width, SignalAt(ch.signal).scale == ScaleMode::Symmetric,
            m_series[c]};
    }
    m_pPlot->SetChannels(shown);
    // The step pairs may use a signal the channels no longer show.
    for (const StepPair& p : kStepPairs)
        for (MonitorSignal s : {p.command, p.actual})
            Followed(static_cast<int>(s));

    bool any = false;
    for (const CSampleHistory::Series* s : m_series)
        any = any || !s->timeMs.empty();
    // An empty history does not use up the one automatic fit: it waits for the first reload that
    // finds samples in a shown channel. Fit has to come before CursorsIntoView, which divides the
    // range that Fit sets. Later reloads leave the user's zoom alone.
    if (!m_bFitted && any) {
        m_bFitted = true;
        m_pPlot->Fit();
        CursorsIntoView();
    } else {
        // Snap again: the samples the cursors stood on may have been dropped.
        SetCursors(m_pPlot->CursorMs(0), m_pPlot->CursorMs(1));
    }
    FillPairs();
    m_pPlot->replot();
}

// Moves both cursors as one step. Unblocked, the first SetCursor would have the tables worked out
// for the new A with the old B, and the second would do it all again. Since the handlers stay
// silent, the updates are called by hand.
void CAnalysisWindow::SetCursors(double aMs, double bMs)
{
    const QSignalBlocker block(m_pPlot);
    m_pPlot->SetCursor(0, aMs);
    m_pPlot->SetCursor(1, bMs);
    UpdateReadings();
    UpdateStepFigures();
    m_pPlot->replot();
}

void CAnalysisWindow::CursorsIntoView()
{
    // The axis is in seconds and the cursors in milliseconds: a view from 0 to 9 s asks for 3000
    // and 6000 ms, which the plot then snaps to samples.
    const QCPRange range = m_pPlot->xAxis->range();
    SetCursors((range.lower + range.size() / 3) * 1000, (range.lower + range.size() * 2 / 3) * 1000);
}

QString CAnalysisWindow::CursorTimesText() const
{
    const double a = m_pPlot->CursorMs(0), b = m_pPlot->CursorMs(1);
    return QString::fromUtf8(kCursorTimes).arg(Number(a), Number(b), Number(b - a));
}

// Rebuilds the table from the plot's cursors and the series last loaded. Before the first Reload
// the channels have signal 0, so no row is made and the still null m_series entries are not
// touched.
void CAnalysisWindow::UpdateReadings()
{
    m_pCursorTimes->setText(CursorTimesText());
    const double a = m_pPlot->CursorMs(0), b = m_pPlot->CursorMs(1);
    // Maps table rows to channels, since hidden ones leave no gap: with channels 0 and 2 shown,
    // row 1 is channel 2 and its header reads CN3.
    std::vector<int> rows;
    for (size_t c = 0; c < m_channels.size(); ++c)
        if (m_channels[c].signal > 0)
            rows.push_back(static_cast<int>(c));
    m_pReadings->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const size_t c = static_cast<size_t>(rows[static_cast<size_t>(row)]);
        auto* header = new QTableWidgetItem(QStringLiteral("CN%1 %2").arg(c + 1).arg(m_channels[c].label));
        // The channel's colour as a swatch: white or yellow text would not read on the header.
        QPixmap swatch(12, 12);
        swatch.fill(Qt::black);
        // The unnamed painter is destroyed at the end of this statement, so painting is over
        // before the icon takes the pixmap. The fill leaves a black border one pixel wide.
        QPainter(&swatch).fillRect(1, 1, 10, 10, ToColor(m_channels[c].color));
        header->setIcon(QIcon(swatch));
        m_pReadings->setVerticalHeaderItem(row, header);
        // Without a result the row stays but its cells are blank, so a channel with nothing to
        // read is not shown as zero.
        const auto r = history::ReadBetween(*m_series[c], a, b);
        const QString cells[kColumns] = {
            r ? QString::number(r->atA) : QString(),   r ? QString::number(r->atB) : QString(),
            r ? QString::number(r->delta) : QString(), r ? QString::number(r->min) : QString(),
            r ? QString::number(r->max) : QString(),   r ? Number(r->average, 2) : QString()};
        // The table owns its items and deletes the one it replaces, so making new ones at each
        // update does not leak.
        for (int col = 0; col < kColumns; ++col)
            m_pReadings->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    KeepWholeCells(m_pReadings);
}

// Stretching is switched off while measuring; otherwise the last column's extra share would count
// as needed width and the minimum could not shrink back. Columns of 300, a row header of 80 and a
// frame of 1 give 300 + 80 + 2 = 382.
void CAnalysisWindow::KeepWholeCells(QTableWidget* table)
{
    // The columns' own widths, without the share the stretched last one takes.
    QHeaderView* columns = table->horizontalHeader();
    columns->setStretchLastSection(false);
    table->resizeColumnsToContents();
    const int width = columns->length() + table->verticalHeader()->width() + 2 * table->frameWidth();
    columns->setStretchLastSection(true);
    table->setMinimumWidth(width);
}

// Refills the list with the pairs whose command and actual both have samples, keeping the user's
// choice if it is still there. The choice is read before clear() discards it, and signals are
// blocked so the passing selections do not recompute the figures.
void CAnalysisWindow::FillPairs()
{
    const QVariant current = m_pPairs->currentData();
    const QSignalBlocker block(m_pPairs);
    m_pPairs->clear();
    for (size_t i = 0; i < kStepPairs.size(); ++i) {
        const StepPair& p = kStepPairs[i];
        const auto cmd = m_followed.find(static_cast<int>(p.command));
        const auto act = m_followed.find(static_cast<int>(p.actual));
        if (cmd == m_followed.end() || act == m_followed.end() || cmd->second.Series().timeMs.empty() ||
            act->second.Series().timeMs.empty())
            continue;
        // The item's data is the index into kStepPairs, because skipped pairs shift the rows: if
        // pair 0 has no samples, row 0 carries 1.
        m_pPairs->addItem(QStringLiteral("%1 / %2").arg(QString::fromUtf8(SignalAt(static_cast<int>(p.command)).name),
                                                        QString::fromUtf8(SignalAt(static_cast<int>(p.actual)).name)),
                          static_cast<int>(i));
    }
    // This entry is added without data, and that is how the enabling below and FillStepFigures
    // tell it from a real pair.
    if (m_pPairs->count() == 0)
        m_pPairs->addItem(QString::fromUtf8(kNoPair));
    // A pair that has dropped out, or no earlier choice, falls back to the first entry.
    const int keep = m_pPairs->findData(current);
    m_pPairs->setCurrentIndex(keep >= 0 ? keep : 0);
    m_pPairs->setEnabled(m_pPairs->itemData(0).isValid());
    // The blocked combo box did not report its new selection, so the figures are refreshed here.
    UpdateStepFigures();
}

void CAnalysisWindow::UpdateStepFigures()
{
    FillStepFigures();
    KeepWholeCells(m_pStep);
}

void CAnalysisWindow::FillStepFigures()
{
    // Blanked first, so the early returns below cannot leave figures of an earlier pair or range
    // standing.
    for (int row = 0; row < kStepRows; ++row)
        m_pStep->item(row, 0)->setText(QString());
    const QVariant pairIndex = m_pPairs->currentData();
    if (!pairIndex.isValid())
        return;
    const StepPair& pair = kStepPairs[static_cast<size_t>(pairIndex.toInt())];
    const auto cmd = m_followed.find(static_cast<int>(pair.command));
    const auto act = m_followed.find(static_cast<int>(pair.actual));
    if (cmd == m_followed.end() || act == m_followed.end())
        return;
    double from = m_pPlot->CursorMs(0), to = m_pPlot->CursorMs(1);
    // The user may drag A to the right of B; the figures need the earlier time first.
    if (from > to)
        std::swap(from, to);
    const StepFigures f =
        ComputeStepFigures(Between(cmd->second.Series(), from, to), Between(act->second.Series(), from, to));
    // Written before the step test, so it is shown for a range without a step too.
    m_pStep->item(kErrorRms, 0)->setText(Number(f.errorRms, 2));
    if (!f.hasStep) {
        m_pStep->item(kStep, 0)->setText(QString::fromUtf8(kNoStep));
        return;
    }
    m_pStep->item(kStep, 0)->setText(Number(f.stepSize) + QStringLiteral(" at %1 ms").arg(Number(f.stepTimeMs)));
    // The overshoot row carries the reason here, and the rise and settling rows stay blank, as
    // those times describe a response that follows the command.
    if (f.response != StepResponse::WithCommand) {
        m_pStep->item(kOvershoot, 0)
            ->setText(
                QString::fromUtf8(f.response == StepResponse::AgainstCommand ? kResponseAgainst : kResponseStill));
        return;
    }
    m_pStep->item(kOvershoot, 0)->setText(Number(f.overshootPercent, 1) + QStringLiteral(" %"));
    // Rise and settling times can be absent separately, so a response may have a rise time and
    // still read as not settled.
    m_pStep->item(kRise, 0)->setText(f.riseTimeMs ? Number(*f.riseTimeMs) + QStringLiteral(" ms")
                                                  : QString::fromUtf8(kNotReached));
    m_pStep->item(kSettling, 0)
        ->setText(f.settlingTimeMs ? Number(*f.settlingTimeMs) + QStringLiteral(" ms")
                                   : QString::fromUtf8(kNotSettled));
}

// Returns false both when the dialog is cancelled and when writing fails; only the failure shows a
// message. Hidden channels are left out, but the others keep their zero-based channel number. The
// cursor times are passed as they stand, so A may be the later one.
bool CAnalysisWindow::ExportRangeCsv()
{
    const std::string path =
        ShowFileDialog(FileDialogMode::Save, kExportRangeCaption, kRangeFilter, kSuggestedRangeName);
    if (path.empty())
        return false;
    std::vector<HistoryCsvChannel> channels;
    for (size_t c = 0; c < m_channels.size(); ++c)
        if (m_channels[c].signal > 0)
            channels.push_back({static_cast<int>(c), m_channels[c].label.toStdString(), m_series[c]});
    const std::string csv = HistoryRangeCsv(channels, m_pPlot->CursorMs(0), m_pPlot->CursorMs(1));
    QString why;
    if (!SaveWholeFile(QString::fromStdString(path), QByteArray::fromStdString(csv), why)) {
        CannotWrite(path, why);
        return false;
    }
    return true;
}

// The picture is encoded in memory first, so an encoding failure leaves the chosen file untouched.
// In that case SaveWholeFile is not called, why stays empty and the message names just the path.
bool CAnalysisWindow::SaveViewPng()
{
    const std::string path = ShowFileDialog(FileDialogMode::Save, kSaveViewCaption, kViewFilter, kSuggestedViewName);
    if (path.empty())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString why;
    if (!m_pPlot->toPixmap().save(&buffer, "PNG") || !SaveWholeFile(QString::fromStdString(path), bytes, why)) {
        CannotWrite(path, why);
        return false;
    }
    return true;
}

// Reloads at once instead of waiting for the timer, so the old curves vanish immediately. With the
// fitted flag reset, the first samples recorded afterwards are fitted into view and the cursors
// placed anew.
void CAnalysisWindow::ClearHistory()
{
    m_history.Clear();
    m_bFitted = false;
    Reload();
}
