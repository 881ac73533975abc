#pragma once
// The analysis view: the monitor's history in a window of its own, beside
// the monitor's plot, with zoom, pan and two cursors; per channel the values
// at the cursors and the change, minimum, maximum and average between them;
// the step figures of a command/actual pair between the cursors; the range
// as CSV and the view as PNG. It reloads while monitoring adds samples.
#include "monitor/AnalysisPlot.h"
#include "monitor/SampleHistory.h"
#include "platform/core/ColorRef.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <map>

class QComboBox;
class QLabel;
class QTableWidget;
class QTimer;

class CAnalysisWindow : public QDialog {
    Q_OBJECT
public:
    // What a channel of the monitor's plot shows, as the view takes it over.
    struct ChannelSetting {
        int signal = 0;
        QString label;
        COLORREF color = 0;
        int width = 1;
    };
    using Channels = std::array<ChannelSetting, CAnalysisPlot::kChannels>;
    using ChannelsSource = std::function<Channels()>;

    static constexpr int kReloadMs = 1000;
    // The readings table's columns.
    enum Column { kAtA, kAtB, kDelta, kMin, kMax, kAverage, kColumns };
    // The step figures' rows.
    enum StepRow { kStep, kOvershoot, kRise, kSettling, kErrorRms, kStepRows };

    CAnalysisWindow(CSampleHistory& history, ChannelsSource channels, QWidget* parent = nullptr);

    // Takes the channels and the history anew; the first load fits the view
    // and puts the cursors at a third and two thirds of it.
    void Reload();
    void SetCursors(double aMs, double bMs);
    // A and B at a third and two thirds of the time in view.
    void CursorsIntoView();

    CAnalysisPlot* Plot() const { return m_pPlot; }
    QTableWidget* Readings() const { return m_pReadings; }
    QTableWidget* StepFiguresTable() const { return m_pStep; }
    QComboBox* StepPairs() const { return m_pPairs; }
    QString CursorTimesText() const;

    bool ExportRangeCsv();
    bool SaveViewPng();
    void ClearHistory();

private:
    void UpdateReadings();
    void UpdateStepFigures();
    void FillStepFigures();
    void FillPairs();
    // The table never narrower than its columns' contents, so no cell is elided.
    static void KeepWholeCells(QTableWidget* table);
    // The signal's samples, brought up to date with the history; none for signal 0.
    const CSampleHistory::Series& Followed(int signal);

    CSampleHistory& m_history;
    ChannelsSource m_channelsSource;
    Channels m_channels{};
    // Every signal the view has shown or measured, by signal, each kept up to
    // date at a reload by reading only the new samples.
    std::map<int, CHistorySeries> m_followed;
    std::array<const CSampleHistory::Series*, CAnalysisPlot::kChannels> m_series{};
    uint64_t m_nLoaded = 0;
    uint64_t m_nClears = 0;
    bool m_bFitted = false;

    CAnalysisPlot* m_pPlot = nullptr;
    QLabel* m_pCursorTimes = nullptr;
    QTableWidget* m_pReadings = nullptr;
    QComboBox* m_pPairs = nullptr;
    QTableWidget* m_pStep = nullptr;
    QTimer* m_pReload = nullptr;
};
