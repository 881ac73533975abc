#include "monitor/CurveCtrl.h"

#include "monitor/MonitorTexts.h"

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
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int c = 0; c < curve::kChannels; ++c)
        m_penChannel[c] = QPen(ToQColor(m_crColor[c]), m_nPenWidth[c], Qt::SolidLine);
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

void CCurveCtrl::DrawTopLeft(QPainter& painter, int x, int y, const QString& text)
{
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

void CCurveCtrl::DrawNumber(QPainter& painter, int x, int y, int value)
{
    // "%d" into a fixed buffer, shown without copying.
    char16_t digits[16];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int len = 0;
    if (value < 0)
        m_szNumber[len++] = u'-';
    while (n > 0)
        m_szNumber[len++] = digits[--n];
    const QString text = QString::fromRawData(reinterpret_cast<const QChar*>(m_szNumber), len);
    DrawTopLeft(painter, x, y, text);
}

void CCurveCtrl::Render(QImage& image)
{
    const CurveRect& client = m_rcClient;
    const int w = std::max(1, client.Width());
    const int h = std::max(1, client.Height());
    if (image.width() != w || image.height() != h || image.format() != QImage::Format_RGB32)
        image = QImage(w, h, QImage::Format_RGB32);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font());

    painter.fillRect(QRect(client.left - 10, client.top - 10, w + 20, h + 20), m_brFrame);
    const CurveRect plot = curve::PlotRect(client, m_nActiveChannels);
    painter.fillRect(QRect(plot.left, plot.top, plot.Width(), plot.Height()), m_brPlot);
    painter.setBackgroundMode(Qt::TransparentMode);

    // Time grid and its labels.
    painter.save();
    painter.setPen(m_penGrid);
    painter.setFont(m_fontAxis);
    for (int i = 0; i <= m_nTimeDivisions; ++i) {
        const int x = curve::TimeGridX(plot, i, m_nTimeDivisions);
        painter.drawLine(x, plot.top, x, plot.bottom + 5);
        const CurvePoint at = curve::TimeLabelAt(plot, i, m_nTimeDivisions);
        DrawNumber(painter, at.x, at.y, curve::TimeLabelValue(i, m_nMsPerDivision));
    }
    painter.restore();

    painter.save();
    painter.setFont(m_fontAxis);
    painter.setPen(Qt::black);
    const CurvePoint title = curve::TimeTitleAt(plot);
    DrawTopLeft(painter, title.x, title.y, QString::fromLatin1(kTimeAxisTitle));
    painter.restore();

    for (int c = 0; c < curve::kChannels; ++c) {
        m_penChannel[c].setColor(ToQColor(m_crColor[c]));
        m_penChannel[c].setWidth(m_nPenWidth[c]);
    }

    for (int k = 1; k <= curve::kChannels; ++k) {
        const int c = ShownChannel(k);
        if (c < 0)
            break;
        painter.setPen(ToQColor(m_crColor[c]));
        const CurvePoint at = curve::ChannelLabelAt(client, plot, k);
        DrawTopLeft(painter, at.x, at.y, m_strLabel[c]);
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

    // Scale numbers in the channel's colour; the first shown channel also
    // draws the horizontal grid.
    const QColor color = ToQColor(m_crColor[c]);
    for (int j = 0; j < curve::kScaleLabels; ++j) {
        if (k == 1) {
            painter.setPen(m_penGrid);
            const int y = curve::ScaleGridY(plot, scale, j);
            painter.drawLine(plot.left - 5, y, plot.right, y);
        }
        painter.setPen(color);
        DrawNumber(painter, curve::ScaleLabelX(client, k), curve::ScaleLabelY(plot, scale, j),
                   curve::ScaleLabelValue(scale, j));
    }

    const int count = std::min(m_nCount[c], static_cast<int>(kCapacity));
    if (count <= 0 || m_nPoints < 2)
        return;
    for (int i = 0; i < count; ++i) {
        const CurvePoint p = curve::SamplePoint(plot, scale, i, m_nPoints, m_aSamples[c][i]);
        m_aPoints[i] = QPoint(p.x, p.y);
    }
    painter.setPen(m_penChannel[c]);
    painter.drawPolyline(m_aPoints, count);
}
