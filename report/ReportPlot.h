#pragma once
// A step's plot inside the report's text: an object of the text document
// that the layout sizes from its format and this handler draws with QPainter
// (vector lines in the PDF): the command held from sample to sample, the
// actual through its samples, a grid, the value and time ranges and a legend.
#include "report/CommissioningReport.h"

#include <QObject>
#include <QString>
#include <QTextFormat>
#include <QTextObjectInterface>

#include <utility>
#include <vector>

inline constexpr int kReportPlotObject = QTextFormat::UserObject + 1;
// The plot's properties in its character format: which step, and its size in the layout's units.
inline constexpr int kReportPlotIndex = QTextFormat::UserProperty + 1;
inline constexpr int kReportPlotSize = QTextFormat::UserProperty + 2;

// One plot: the step and the names of its two signals.
struct ReportPlot {
    const ReportStep* step;
    QString command;
    QString actual;
};

class CReportPlots : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // By plot index; the steps outlive the handler's use.
    explicit CReportPlots(std::vector<ReportPlot> plots) : m_plots(std::move(plots)) {}

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

private:
    std::vector<ReportPlot> m_plots;
};

// Draws `step` into `rect`.
void DrawStepPlot(QPainter& painter, const QRectF& rect, const ReportStep& step, const QString& commandName,
                  const QString& actualName);
