#pragma once
// The curve plot (control 1024): up to four channels over one time axis, each
// with its own scale, label and colour. What does not move with the samples
// (frame, grids, time labels, channel labels, scale numbers) is drawn once
// into a layer kept until the size, the channels, the scales or the time
// window change; a paint copies the layer and draws the curves over it. The
// layer is the only full-size picture kept: what lies under the scale numbers
// is kept beside it, box by box. Fonts and glyphs are laid out at the first
// picture, not when the control is made.
// What it draws (signals, samples, scales, time settings) is its CCurveData,
// which the owner fills through Data().
#include "monitor/CurveData.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class CCurveCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CCurveCtrl(QWidget* parent = nullptr);

    CCurveData& Data() { return m_data; }
    const CCurveData& Data() const { return m_data; }

    // Stores the current client rectangle; all drawing uses it.
    void CacheClientRect();
    // The picture a paint shows, drawn into `image` (resized to the stored
    // client rectangle when it differs).
    void Render(QImage& image);
    // The data's UpdateChannel only makes the picture stale; the owner asks
    // for the paint once a tick's samples are all in. No paint when nothing
    // changed.
    void UpdateIfStale();
    bool Stale() const { return m_data.Revision() != m_nPaintedRevision; }
    // Where the last picture put the plot, the labels and the k-th shown
    // channel's numbers (k = 1 .. 4).
    const curve::PlotLayout& Layout() const { return m_layout; }
    std::vector<curve::ScaleNumber> NumbersShown(int k) const;

    QString m_strLabel[curve::kChannels];
    QBrush m_brPlot;
    QBrush m_brFrame;
    QBrush m_brNumbers;  // the strip behind each column of scale numbers
    QPen m_penGrid;
    // The time axis's font (found at the first use).
    const QFont& AxisFont();
    QPen m_penChannel[curve::kChannels];
    QPen m_penText[curve::kChannels];  // the channels' text colours

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The digits and the minus sign of one font, laid out once: numbers are
    // drawn from them without laying out text at every paint.
    struct Digits {
        QStaticText glyph[11];
        int advance[11] = {};
        void Prepare(const QFont& font);
    };
    // What the layer without the scale numbers shows; a change rebuilds it.
    struct BaseKey {
        CurveRect client;
        CurveRect plot;
        std::array<int, curve::kScaleLabels> gridRows{};  // the first channel's, -1 after the last
        int active = 0, divisions = 0, msPerDivision = 0;
        bool hasData = false;
        std::array<int, curve::kChannels> shown{};  // channel of the k-th shown, -1 after the last
        std::array<QString, curve::kChannels> labels;
        std::array<QRgb, curve::kChannels> colours{};
        QRgb plotColour = 0, frame = 0, grid = 0;
        QFont axisFont, textFont;
        bool operator==(const BaseKey&) const = default;
    };
    // The k-th shown channel's scale numbers as the layer shows them.
    struct NumberColumn {
        bool drawn = false;
        int channel = -1;
        int count = 0;
        std::array<curve::ScaleNumber, curve::kScaleLabels> numbers{};
        QRect box;  // where their pixels (strip included) may be
        bool operator==(const NumberColumn&) const = default;
    };

    // The axis font and its digits, laid out once.
    void PrepareAxisFont();
    void PrepareTexts();
    BaseKey CurrentBaseKey() const;
    curve::Scale ScaleOf(int channel, const CurveRect& plot) const;
    int NumberWidth(int32_t value) const;
    void LayOutTexts();
    NumberColumn PlaceColumn(int k) const;
    void UpdateLayer();
    void DrawBase(QPainter& painter, const CurveRect& plot);
    void DrawNumbers(QPainter& painter, const CurveRect& plot, int k);
    void Compose(QPainter& painter);
    void DrawCurve(QPainter& painter, int k);
    void DrawNumber(QPainter& painter, const Digits& digits, int x, int y, int value);
    void DrawTopLeft(QPainter& painter, int x, int y, const QStaticText& text);

    QPoint m_aPoints[curve::kChannels][CCurveData::kCapacity];
    int m_nPointCount[curve::kChannels] = {};
    QRect m_curveBox[curve::kChannels];  // the k-th shown curve's pixels, pen included
    QFont m_fontAxis;
    bool m_bAxisFontReady = false;
    Digits m_axisDigits;
    Digits m_textDigits;
    QFont m_textFont;  // the font the digits of m_textDigits were laid out in
    QStaticText m_title;
    QStaticText m_label[curve::kChannels];

    CCurveData m_data;
    uint64_t m_nPaintedRevision = 0;  // the data's revision the last paint showed
    BaseKey m_baseKey;
    bool m_bBaseValid = false;
    // The base (frame, grids, time labels, channel labels) with the scale
    // numbers over it. Outside the boxes of the columns drawn it holds the
    // base itself; the base under the k-th shown channel's box is kept in
    // m_under[k - 1] (null when its column is not drawn).
    QImage m_layer;
    QImage m_under[curve::kChannels];
    QImage m_scratch;  // where numbers overlap an earlier curve: the exact order, in part
    NumberColumn m_columns[curve::kChannels];
    curve::PlotLayout m_layout;
};
