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

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void RepaintNow() override;

private:
    void DrawNumber(QPainter& painter, int x, int y, int value);
    void DrawTopLeft(QPainter& painter, int x, int y, const QString& text);
    void DrawChannel(QPainter& painter, const CurveRect& plot, int channel, int k);

    QPoint m_aPoints[kCapacity];
    char16_t m_szNumber[16] = {};
    QImage m_image;
};
