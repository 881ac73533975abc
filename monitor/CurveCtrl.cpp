#include "monitor/CurveCtrl.h"

#include "monitor/MonitorTexts.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace {

QColor ToQColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// The axis font: Arial with a character cell 14 pixels high and characters
// about 6 wide (Liberation Sans stands in where Arial is not installed).
QFont AxisFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    int size = 14;
    font.setPixelSize(size);
    while (size > 6 && QFontMetrics(font).height() > 14)
        font.setPixelSize(--size);
    const int average = QFontMetrics(font).averageCharWidth();
    if (average > 0 && average != 6)
        font.setStretch(std::clamp(100 * 6 / average, 50, 200));
    return font;
}

}  // namespace

CCurveCtrl::CCurveCtrl(QWidget* parent)
    : QWidget(parent),
      m_brPlot(ToQColor(0x79592E)),
      m_brFrame(ToQColor(0xA7A4A0)),
      m_penGrid(Qt::black, 1, Qt::SolidLine),
      m_fontAxis(AxisFont())
{
    m_axisDigits.Prepare(m_fontAxis);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_penGrid.setCosmetic(true);
    for (int c = 0; c < curve::kChannels; ++c) {
        m_penChannel[c] = QPen(ToQColor(m_crColor[c]), m_nPenWidth[c], Qt::SolidLine);
        m_penText[c] = QPen(ToQColor(m_crColor[c]), 1, Qt::SolidLine);
    }
}

void CCurveCtrl::CacheClientRect()
{
    m_rcClient = {0, 0, width(), height()};
}

void CCurveCtrl::resizeEvent(QResizeEvent* e)
{
    // The window can be resized on this platform: the plot follows its control.
    QWidget::resizeEvent(e);
    if (m_rcClient.Width() != 0 || m_rcClient.Height() != 0)
        CacheClientRect();
}

void CCurveCtrl::RepaintNow()
{
    repaint();
}

void CCurveCtrl::paintEvent(QPaintEvent*)
{
    Render(m_image);
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

void CCurveCtrl::Digits::Prepare(const QFont& font)
{
    static const char16_t kChars[11] = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'-'};
    const QFontMetrics metrics(font);
    for (int i = 0; i < 11; ++i) {
        const QString text(QChar(kChars[i]));
        glyph[i].setText(text);
        glyph[i].setTextFormat(Qt::PlainText);
        glyph[i].setPerformanceHint(QStaticText::AggressiveCaching);
        glyph[i].prepare(QTransform(), font);
        advance[i] = metrics.horizontalAdvance(text);
    }
}

void CCurveCtrl::DrawTopLeft(QPainter& painter, int x, int y, const QStaticText& text)
{
    painter.drawStaticText(x, y, text);
}

void CCurveCtrl::DrawNumber(QPainter& painter, const Digits& digits, int x, int y, int value)
{
    // "%d", glyph by glyph.
    int reversed[12];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        reversed[n++] = static_cast<int>(magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        painter.drawStaticText(x, y, digits.glyph[10]);
        x += digits.advance[10];
    }
    while (n > 0) {
        const int d = reversed[--n];
        painter.drawStaticText(x, y, digits.glyph[d]);
        x += digits.advance[d];
    }
}

void CCurveCtrl::Render(QImage& image)
{
    const CurveRect& client = m_rcClient;
    const int w = std::max(1, client.Width());
    const int h = std::max(1, client.Height());
    if (image.width() != w || image.height() != h || image.format() != QImage::Format_RGB32)
        image = QImage(w, h, QImage::Format_RGB32);

    // The texts are laid out once, and again only when their font or text changes.
    if (m_textFont != font() || m_title.text().isEmpty()) {
        m_textFont = font();
        m_textDigits.Prepare(m_textFont);
        m_title.setText(QString::fromLatin1(kTimeAxisTitle));
        m_title.setTextFormat(Qt::PlainText);
        m_title.prepare(QTransform(), m_fontAxis);
        for (QStaticText& label : m_label)
            label.setText(QString());
    }
    for (int c = 0; c < curve::kChannels; ++c) {
        if (m_label[c].text() != m_strLabel[c]) {
            m_label[c].setText(m_strLabel[c]);
            m_label[c].setTextFormat(Qt::PlainText);
            m_label[c].prepare(QTransform(), m_textFont);
        }
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(m_textFont);

    // The frame colour around P and the plot colour inside: the same picture
    // as filling the whole bitmap first, with each pixel written once.
    const CurveRect plot = curve::PlotRect(client, m_nActiveChannels);
    const QRect p(plot.left, plot.top, plot.Width(), plot.Height());
    painter.fillRect(QRect(0, 0, w, p.top()), m_brFrame);
    painter.fillRect(QRect(0, p.bottom() + 1, w, h - p.bottom() - 1), m_brFrame);
    painter.fillRect(QRect(0, p.top(), p.left(), p.height()), m_brFrame);
    painter.fillRect(QRect(p.right() + 1, p.top(), w - p.right() - 1, p.height()), m_brFrame);
    painter.fillRect(p, m_brPlot);
    painter.setBackgroundMode(Qt::TransparentMode);

    // Time grid and its labels.
    painter.setPen(m_penGrid);
    painter.setFont(m_fontAxis);
    for (int i = 0; i <= m_nTimeDivisions; ++i) {
        const int x = curve::TimeGridX(plot, i, m_nTimeDivisions);
        // The grid's one-pixel lines as one-pixel rectangles: the pixels of a
        // line that ends before its end point, filled row by row far faster.
        painter.fillRect(x, plot.top, 1, plot.bottom + 5 - plot.top, m_penGrid.color());
        const CurvePoint at = curve::TimeLabelAt(plot, i, m_nTimeDivisions);
        DrawNumber(painter, m_axisDigits, at.x, at.y, curve::TimeLabelValue(i, m_nMsPerDivision));
    }
    const CurvePoint title = curve::TimeTitleAt(plot);
    DrawTopLeft(painter, title.x, title.y, m_title);
    painter.setFont(m_textFont);

    for (int c = 0; c < curve::kChannels; ++c) {
        m_penChannel[c].setColor(ToQColor(m_crColor[c]));
        m_penChannel[c].setWidth(m_nPenWidth[c]);
        m_penText[c].setColor(ToQColor(m_crColor[c]));
    }

    for (int k = 1; k <= curve::kChannels; ++k) {
        const int c = ShownChannel(k);
        if (c < 0)
            break;
        painter.setPen(m_penText[c]);
        const CurvePoint at = curve::ChannelLabelAt(client, plot, k);
        DrawTopLeft(painter, at.x, at.y, m_label[c]);
    }

    if (m_bHasData) {
        for (int k = 1; k <= curve::kChannels; ++k) {
            const int c = ShownChannel(k);
            if (c < 0)
                break;
            DrawChannel(painter, plot, c, k);
        }
    }
}

void CCurveCtrl::DrawChannel(QPainter& painter, const CurveRect& plot, int c, int k)
{
    const CurveRect& client = m_rcClient;
    const curve::Scale scale = curve::ScaleFor(static_cast<ScaleMode>(m_nScaleMode[c]), m_nMax[c], m_nMin[c], plot);

    // The first shown channel draws the horizontal grid; the scale numbers
    // are in the channel's colour.
    if (k == 1) {
        painter.setPen(m_penGrid);
        for (int j = 0; j < curve::kScaleLabels; ++j) {
            const int y = curve::ScaleGridY(plot, scale, j);
            painter.fillRect(plot.left - 5, y, plot.right - (plot.left - 5), 1, m_penGrid.color());
        }
    }
    painter.setPen(m_penText[c]);
    for (int j = 0; j < curve::kScaleLabels; ++j)
        DrawNumber(painter, m_textDigits, curve::ScaleLabelX(client, k), curve::ScaleLabelY(plot, scale, j),
                   curve::ScaleLabelValue(scale, j));

    const int count = std::min(m_nCount[c], static_cast<int>(kCapacity));
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        const CurvePoint p = curve::SamplePoint(plot, scale, i, m_nSamplePeriodMs, AxisMs(), m_aSamples[c][i]);
        m_aPoints[i] = QPoint(p.x, p.y);
    }
    painter.setPen(m_penChannel[c]);
    painter.drawPolyline(m_aPoints, count);
}
