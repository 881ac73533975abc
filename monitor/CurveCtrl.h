#pragma once
// The curve plot (control 1024): up to four channels over one time axis, each
// with its own scale, label and colour. Every paint redraws everything into an
// off-screen image of the stored client rectangle and copies it in one go.
#include "monitor/CurveData.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QStaticText>
#include <QString>
#include <QWidget>

class CCurveCtrl : public QWidget, public CCurveData {
    Q_OBJECT
public:
    explicit CCurveCtrl(QWidget* parent = nullptr);

    // Stores the current client rectangle; all drawing uses it.
    void CacheClientRect();
    // The picture a paint shows, drawn into `image` (resized to the stored
    // client rectangle when it differs).
    void Render(QImage& image);

    QString m_strLabel[curve::kChannels];
    QBrush m_brPlot;
    QBrush m_brFrame;
    QPen m_penGrid;
    QFont m_fontAxis;
    QPen m_penChannel[curve::kChannels];
    QPen m_penText[curve::kChannels];  // the channels' text colours

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void RepaintNow() override;

private:
    // The digits and the minus sign of one font, laid out once: numbers are
    // drawn from them without laying out text at every paint.
    struct Digits {
        QStaticText glyph[11];
        int advance[11] = {};
        void Prepare(const QFont& font);
    };
    void DrawNumber(QPainter& painter, const Digits& digits, int x, int y, int value);
    void DrawTopLeft(QPainter& painter, int x, int y, const QStaticText& text);
    void DrawChannel(QPainter& painter, const CurveRect& plot, int channel, int k);

    QPoint m_aPoints[kCapacity];
    QImage m_image;
    Digits m_axisDigits;
    Digits m_textDigits;
    QFont m_textFont;  // the font the digits of m_textDigits were laid out in
    QStaticText m_title;
    QStaticText m_label[curve::kChannels];
};
