#include "monitor/CurveCtrl.h"

#include "monitor/MonitorTexts.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace {

// A COLORREF keeps red in its lowest byte, so 0x79592E becomes red 0x2E, green 0x59, blue 0x79.
QColor ToQColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// The axis font: Arial with a character cell 14 pixels high and characters
// about 6 wide (Liberation Sans stands in where Arial is not installed).
QFont FindAxisFont()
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
      m_brNumbers(QColor(28, 28, 28)),
      m_penGrid(Qt::black, 1, Qt::SolidLine)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_penGrid.setCosmetic(true);
    for (int c = 0; c < curve::kChannels; ++c) {
        m_penChannel[c] = QPen(ToQColor(m_data.m_crColor[c]), m_data.m_nPenWidth[c], Qt::SolidLine);
        m_penText[c] = QPen(ToQColor(m_data.m_crColor[c]), 1, Qt::SolidLine);
    }
}

void CCurveCtrl::CacheClientRect()
{
    m_data.m_rcClient = {0, 0, width(), height()};
}

void CCurveCtrl::resizeEvent(QResizeEvent* e)
{
    // The window can be resized on this platform: the plot follows its control.
    QWidget::resizeEvent(e);
    // Until a first CacheClientRect call has stored a size, resizes leave the rectangle at zero,
    // so the owner has to make that call once.
    if (m_data.m_rcClient.Width() != 0 || m_data.m_rcClient.Height() != 0)
        CacheClientRect();
}

void CCurveCtrl::UpdateIfStale()
{
    if (Stale())
        update();
}

void CCurveCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Compose(painter);
    // From here Stale() is false until the next UpdateChannel. Render does not record the
    // revision, so drawing into an image never cancels a paint that is still due.
    m_nPaintedRevision = m_data.Revision();
}

void CCurveCtrl::Digits::Prepare(const QFont& font)
{
    static const char16_t kChars[11] = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u'-'};
    const QFontMetrics metrics(font);
    for (int i = 0; i < 11; ++i) {
        const QString text{QChar(kChars[i])};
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
    // Twelve places are enough: a 32-bit magnitude has at most ten digits, and the sign is drawn
    // apart.
    int n = 0;
    // Negating as unsigned also works for the smallest int, whose magnitude 2147483648 does not
    // fit an int.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The digits come out last first, and the loop runs at least once so that 0 yields a digit.
    // For -105 the array holds 5, 0, 1; the minus is drawn, then the array is read backwards as 1,
    // 0, 5.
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
    // At least one pixel each way, since a QImage without area is null and cannot be painted on.
    const int w = std::max(1, m_data.m_rcClient.Width());
    const int h = std::max(1, m_data.m_rcClient.Height());
    if (image.width() != w || image.height() != h || image.format() != QImage::Format_RGB32)
        image = QImage(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    Compose(painter);
}

const QFont& CCurveCtrl::AxisFont()
{
    PrepareAxisFont();
    return m_fontAxis;
}

void CCurveCtrl::PrepareAxisFont()
{
    if (m_bAxisFontReady)
        return;
    m_fontAxis = FindAxisFont();
    m_axisDigits.Prepare(m_fontAxis);
    m_bAxisFontReady = true;
}

void CCurveCtrl::PrepareTexts()
{
    PrepareAxisFont();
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
        m_penChannel[c].setColor(ToQColor(m_data.m_crColor[c]));
        m_penChannel[c].setWidth(m_data.m_nPenWidth[c]);
        m_penText[c].setColor(ToQColor(m_data.m_crColor[c]));
    }
}

curve::Scale CCurveCtrl::ScaleOf(int channel, const CurveRect& plot) const
{
    return curve::ScaleFor(static_cast<ScaleMode>(m_data.m_nScaleMode[channel]), m_data.m_nMax[channel],
                           m_data.m_nMin[channel], plot);
}

int CCurveCtrl::NumberWidth(int32_t value) const
{
    int width = value < 0 ? m_textDigits.advance[10] : 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        width += m_textDigits.advance[magnitude % 10];
        magnitude /= 10;
    } while (magnitude != 0);
    // The glyphs are drawn at whole-pixel advances; the text laid out as one
    // may run wider with fractional ones: room for the wider.
    return std::max(width, QFontMetrics(m_textFont).horizontalAdvance(QString::number(value)));
}

void CCurveCtrl::LayOutTexts()
{
    // The margins make room for the widest number of each column and the
    // labels for their whole text, in the font they are drawn in.
    const CurveRect& client = m_data.m_rcClient;
    const int active = m_data.m_nActiveChannels;
    const QFontMetrics metrics(m_textFont);
    int names[curve::kChannels] = {};
    int numbers[curve::kChannels] = {};
    for (int k = 1; k <= curve::kChannels; ++k) {
        const int c = m_data.ShownChannel(k);
        if (c >= 0)
            names[k - 1] = metrics.horizontalAdvance(m_strLabel[c]);
    }
    // The scales depend on the plot's height only, which the widths leave alone.
    const CurveRect rows = curve::LayOut(client, active, names, numbers, metrics.height()).plot;
    for (int k = 1; k <= curve::kChannels && m_data.m_bHasData; ++k) {
        const int c = m_data.ShownChannel(k);
        if (c < 0)
            break;
        const curve::Scale scale = ScaleOf(c, rows);
        for (int j = 0; j < curve::kScaleLabels; ++j)
            numbers[k - 1] = std::max(numbers[k - 1], NumberWidth(curve::ScaleLabelValue(scale, j)));
    }
    m_layout = curve::LayOut(client, active, names, numbers, metrics.height());
}

CCurveCtrl::NumberColumn CCurveCtrl::PlaceColumn(int k) const
{
    NumberColumn column;
    const int c = m_data.m_bHasData ? m_data.ShownChannel(k) : -1;
    if (c < 0)
        return column;
    const curve::Scale scale = ScaleOf(c, m_layout.plot);
    curve::ScaleNumber placed[curve::kScaleLabels];
    column.count = curve::PlaceNumbers(m_layout, scale, k, m_layout.name, m_data.m_nActiveChannels, placed);
    if (column.count == 0)
        return column;
    column.drawn = true;
    column.channel = c;
    for (int i = 0; i < column.count; ++i)
        column.numbers[static_cast<size_t>(i)] = placed[i];
    const CurveRect strip = curve::NumberStrip(m_layout, k, placed[0].box.top, placed[column.count - 1].box.bottom);
    // Room for antialiased edges and glyphs that reach past their advance.
    const int bleed = std::max(3, m_layout.textHeight / 4);
    column.box = QRect(QPoint(strip.left, strip.top), QPoint(strip.right - 1, strip.bottom - 1))
                     .adjusted(-bleed, -bleed, bleed, bleed);
    return column;
}

std::vector<curve::ScaleNumber> CCurveCtrl::NumbersShown(int k) const
{
    const NumberColumn& column = m_columns[k - 1];
    return {column.numbers.begin(), column.numbers.begin() + (column.drawn ? column.count : 0)};
}

CCurveCtrl::BaseKey CCurveCtrl::CurrentBaseKey() const
{
    BaseKey key;
    key.client = m_data.m_rcClient;
    key.plot = m_layout.plot;
    key.gridRows.fill(-1);
    const NumberColumn& first = m_columns[0];
    for (int i = 0; first.drawn && i < first.count; ++i)
        key.gridRows[static_cast<size_t>(i)] = first.numbers[static_cast<size_t>(i)].row;
    key.active = m_data.m_nActiveChannels;
    key.divisions = m_data.m_nTimeDivisions;
    key.msPerDivision = m_data.m_nMsPerDivision;
    key.hasData = m_data.m_bHasData;
    for (int k = 1; k <= curve::kChannels; ++k) {
        const int c = m_data.ShownChannel(k);
        key.shown[static_cast<size_t>(k - 1)] = c;
        if (c < 0)
            break;
        key.labels[static_cast<size_t>(k - 1)] = m_strLabel[c];
        key.colours[static_cast<size_t>(k - 1)] = m_penText[c].color().rgb();
    }
    key.plotColour = m_brPlot.color().rgb();
    key.frame = m_brFrame.color().rgb();
    key.grid = m_penGrid.color().rgb();
    key.axisFont = m_fontAxis;
    key.textFont = m_textFont;
    return key;
}

void CCurveCtrl::DrawBase(QPainter& painter, const CurveRect& plot)
{
    const CurveRect& client = m_data.m_rcClient;
    const int w = std::max(1, client.Width());
    const int h = std::max(1, client.Height());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // The frame colour around P and the plot colour inside: the same picture
    // as filling the whole bitmap first, with each pixel written once.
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
    for (int i = 0; i <= m_data.m_nTimeDivisions; ++i) {
        const int x = curve::TimeGridX(plot, i, m_data.m_nTimeDivisions);
        // The grid's one-pixel lines as one-pixel rectangles: the pixels of a
        // line that ends before its end point, filled row by row far faster.
        painter.fillRect(x, plot.top, 1, plot.bottom + 5 - plot.top, m_penGrid.color());
        const CurvePoint at = curve::TimeLabelAt(plot, i, m_data.m_nTimeDivisions);
        DrawNumber(painter, m_axisDigits, at.x, at.y, curve::TimeLabelValue(i, m_data.m_nMsPerDivision));
    }
    const CurvePoint title = curve::TimeTitleAt(plot);
    DrawTopLeft(painter, title.x, title.y, m_title);
    painter.setFont(m_textFont);

    for (int k = 1; k <= curve::kChannels; ++k) {
        const int c = m_data.ShownChannel(k);
        if (c < 0)
            break;
        painter.setPen(m_penText[c]);
        const CurveRect& at = m_layout.name[k - 1];
        // The same dark backing as under the numbers: a light channel colour
        // stays readable on the light frame.
        const QSizeF size = m_label[c].size();
        painter.fillRect(QRectF(at.left - 1, at.top, size.width() + 2, size.height()), m_brNumbers);
        DrawTopLeft(painter, at.left, at.top, m_label[c]);
    }

    // The first shown channel's horizontal grid: one line on the row of each
    // of its numbers, the row where its curve draws that value.
    const NumberColumn& first = m_columns[0];
    for (int i = 0; first.drawn && i < first.count; ++i)
        painter.fillRect(plot.left - 5, first.numbers[static_cast<size_t>(i)].row, plot.right - (plot.left - 5), 1,
                         m_penGrid.color());
}

void CCurveCtrl::DrawNumbers(QPainter& painter, const CurveRect&, int k)
{
    const NumberColumn& column = m_columns[k - 1];
    if (!column.drawn)
        return;
    // A dark strip under the numbers: light channel colours stay readable on the frame.
    const CurveRect strip = curve::NumberStrip(m_layout, k, column.numbers[0].box.top,
                                               column.numbers[static_cast<size_t>(column.count - 1)].box.bottom);
    painter.fillRect(QRect(strip.left, strip.top, strip.Width(), strip.Height()), m_brNumbers);
    painter.setFont(m_textFont);
    painter.setPen(m_penText[column.channel]);
    for (int i = 0; i < column.count; ++i) {
        const curve::ScaleNumber& n = column.numbers[static_cast<size_t>(i)];
        DrawNumber(painter, m_textDigits, n.box.left, n.box.top, n.value);
    }
}

void CCurveCtrl::UpdateLayer()
{
    PrepareTexts();
    LayOutTexts();
    const CurveRect plot = m_layout.plot;
    NumberColumn next[curve::kChannels];
    for (int k = 1; k <= curve::kChannels; ++k)
        next[k - 1] = PlaceColumn(k);
    NumberColumn old[curve::kChannels];
    for (int k = 0; k < curve::kChannels; ++k) {
        old[k] = m_columns[k];
        m_columns[k] = next[k];
    }
    const BaseKey key = CurrentBaseKey();
    const bool rebuild = !m_bBaseValid || !(key == m_baseKey);
    if (rebuild) {
        const int w = std::max(1, m_data.m_rcClient.Width());
        const int h = std::max(1, m_data.m_rcClient.Height());
        if (m_layer.width() != w || m_layer.height() != h || m_layer.format() != QImage::Format_RGB32)
            m_layer = QImage(w, h, QImage::Format_RGB32);
        QPainter painter(&m_layer);
        DrawBase(painter, plot);
        painter.end();
        m_baseKey = key;
        m_bBaseValid = true;
    }

    // The scale numbers: drawn anew only where a column changed.
    QRegion changed;
    for (int k = 0; k < curve::kChannels; ++k) {
        if (rebuild || !(old[k] == next[k])) {
            if (old[k].drawn && !rebuild)
                changed += old[k].box;
            if (next[k].drawn)
                changed += next[k].box;
        }
    }
    if (changed.isEmpty()) {
        for (int k = 0; k < curve::kChannels; ++k) {
            if (!next[k].drawn)
                m_under[k] = QImage();
        }
        return;
    }
    const auto setUp = [](QPainter& painter, const QRegion& clip) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.setClipRegion(clip);
    };
    if (!rebuild) {
        // The base back where the numbers change: outside the boxes of the
        // columns drawn so far the layer holds it, inside them their copies do.
        QPainter painter(&m_layer);
        setUp(painter, changed);
        for (int k = 0; k < curve::kChannels; ++k) {
            if (old[k].drawn)
                painter.drawImage(old[k].box.topLeft(), m_under[k]);
        }
    }
    // The layer holds the base all over `changed` now, which takes in the box
    // of every column that changed: the base under those boxes is kept.
    for (int k = 0; k < curve::kChannels; ++k) {
        if (!next[k].drawn)
            m_under[k] = QImage();
        else if (rebuild || !(old[k] == next[k]))
            m_under[k] = m_layer.copy(next[k].box);
    }
    QPainter painter(&m_layer);
    setUp(painter, changed);
    for (int k = 1; k <= curve::kChannels; ++k)
        DrawNumbers(painter, plot, k);
}

void CCurveCtrl::Compose(QPainter& painter)
{
    UpdateLayer();
    painter.drawImage(0, 0, m_layer);
    if (!m_data.m_bHasData)
        return;

    const CurveRect plot = m_layout.plot;
    int shown = 0;
    for (int k = 1; k <= curve::kChannels; ++k) {
        const int c = m_data.ShownChannel(k);
        if (c < 0)
            break;
        shown = k;
        const curve::Scale scale = ScaleOf(c, plot);
        const int count = std::min(m_data.m_nCount[c], static_cast<int>(CCurveData::kCapacity));
        m_nPointCount[k - 1] = std::max(0, count);
        int left = 0, top = 0, right = -1, bottom = -1;
        for (int i = 0; i < count; ++i) {
            const CurvePoint p =
                curve::SamplePoint(plot, scale, i, m_data.m_nSamplePeriodMs, m_data.AxisMs(), m_data.m_aSamples[c][i]);
            m_aPoints[k - 1][i] = QPoint(p.x, p.y);
            if (i == 0 || p.x < left)
                left = p.x;
            if (i == 0 || p.x > right)
                right = p.x;
            if (i == 0 || p.y < top)
                top = p.y;
            if (i == 0 || p.y > bottom)
                bottom = p.y;
        }
        // A wide pen's caps and joins reach at most its width beyond the points.
        const int reach = std::max(1, m_penChannel[c].width()) + 2;
        m_curveBox[k - 1] = count > 0
                                ? QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-reach, -reach, reach, reach)
                                : QRect();
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int k = 1; k <= shown; ++k)
        DrawCurve(painter, k);

    // The channels take turns: a channel's scale numbers lie over the curves
    // of the channels before it. Where they meet, that part is drawn again in
    // that order, from the layer without numbers.
    QRect redo[curve::kChannels];
    int redoCount = 0;
    for (int k = 2; k <= shown; ++k) {
        const QRect& box = m_columns[k - 1].box;
        bool meets = false;
        for (int i = 1; i < k && !meets; ++i)
            meets = m_curveBox[i - 1].intersects(box);
        if (!meets)
            continue;
        QRect merged = box;
        for (bool grew = true; grew;) {  // overlapping parts become one
            grew = false;
            for (int r = 0; r < redoCount; ++r) {
                if (redo[r].intersects(merged)) {
                    merged |= redo[r];
                    redo[r] = redo[--redoCount];
                    grew = true;
                    break;
                }
            }
        }
        redo[redoCount++] = merged;
    }
    if (redoCount == 0)
        return;
    if (m_scratch.size() != m_layer.size())
        m_scratch = QImage(m_layer.size(), QImage::Format_RGB32);
    QPainter part(&m_scratch);
    part.setRenderHint(QPainter::Antialiasing, false);
    part.setRenderHint(QPainter::TextAntialiasing, true);
    part.setBackgroundMode(Qt::TransparentMode);
    for (int r = 0; r < redoCount; ++r) {
        const QRect area = redo[r] & m_layer.rect();
        if (area.isEmpty())
            continue;
        part.setClipRect(area);
        // The base: the layer's, with what lies under the numbers put back.
        part.drawImage(area.topLeft(), m_layer, area);
        for (int k = 0; k < curve::kChannels; ++k) {
            if (m_columns[k].drawn)
                part.drawImage(m_columns[k].box.topLeft(), m_under[k]);
        }
        for (int k = 1; k <= shown; ++k) {
            DrawNumbers(part, plot, k);
            DrawCurve(part, k);
        }
        painter.drawImage(area.topLeft(), m_scratch, area);
    }
}

// Uses the points Compose has just computed. The points go by shown position, the pen by channel:
// with signals on the first and third channel only, k = 2 takes m_aPoints[1] and m_penChannel[2].
void CCurveCtrl::DrawCurve(QPainter& painter, int k)
{
    const int count = m_nPointCount[k - 1];
    if (count <= 0)
        return;
    painter.setPen(m_penChannel[m_data.ShownChannel(k)]);
    painter.drawPolyline(m_aPoints[k - 1], count);
}
