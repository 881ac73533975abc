/*
 * Lays a commissioning report out as an A4 PDF in memory. The section functions append HTML to one
 * string in reading order; StepsSection also leaves a text mark for each plot and records the plot
 * at the same index in a vector. RenderReportPdf loads the HTML into a text document, swaps the
 * marks for inline objects that CReportPlots sizes and draws, then paints the document page by
 * page and adds a footer to each. The plots point into the report's steps, so the report must stay
 * alive and unchanged until the painting is done.
 */
#include "report/ReportPdf.h"

#include "report/ReportPlot.h"
#include "report/ReportTexts.h"
#include "report/StepFigureTexts.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

// One device unit is a dot at this resolution: 300 / 25.4 is about 11.8 dots to the millimetre, so
// the 8 mm footer takes about 94.
constexpr int kResolutionDpi = 300;
constexpr double kMarginMm = 18;
// Taken off the bottom of the area inside the margins, not out of the margin itself.
constexpr double kFooterMm = 8;
constexpr int kFontPoints = 9;

// Escaped, and with its runs of blanks kept ("Over  Voltage Limit"): HTML would fold them into one.
QString Html(const std::string& text)
{
    // Escaping has to come first: done last, it would turn the & of &nbsp; into visible text.
    return QString::fromStdString(text).toHtmlEscaped().replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
}

// The mask keeps the low 16 bits, so a negative value shows as its word: -1 gives 0xffff, 5 gives
// 0x0005.
QString Hex(int word)
{
    return QStringLiteral("0x%1").arg(static_cast<unsigned>(word) & 0xFFFFu, 4, 16, QLatin1Char('0'));
}

// The hex part has at least two digits: 10 gives "10 (0x0a)", 300 gives "300 (0x12c)".
QString AddressText(int address)
{
    return QStringLiteral("%1 (0x%2)").arg(address).arg(address, 2, 16, QLatin1Char('0'));
}

// This is HTML already and must not go through Html(), which would print its tags.
QString NotRead()
{
    return QStringLiteral("<i><font color=\"#c00000\">%1</font></i>").arg(QString::fromUtf8(kNotRead));
}

// A table whose title, when it has one, is its first header row: it stays with
// the table, and is repeated with the column heads on each page the table reaches.
class Table {
public:
    // The constructor opens the table and the destructor closes it, so whatever is appended to the
    // string while a Table lives lands inside it. Text meant to follow the table has to wait for
    // the end of the object's scope. The title and the heads go in as HTML, so callers escape
    // report text first.
    Table(QString& html, const QStringList& heads, const QString& title = QString()) : m_html(html)
    {
        m_html += QStringLiteral(
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" "
            "style=\"border-collapse: collapse; border-color: #808080; margin-top: 10px;\"><thead>");
        if (!title.isEmpty())
            m_html += QStringLiteral("<tr><th colspan=\"%1\" align=\"left\" style=\"border: none;\">%2</th></tr>")
                          .arg(heads.size())
                          .arg(title);
        m_html += QStringLiteral("<tr>");
        for (const QString& h : heads)
            m_html += QStringLiteral("<th align=\"left\" bgcolor=\"#e4e8ee\">%1</th>").arg(h);
        m_html += QStringLiteral("</tr></thead>");
    }
    ~Table() { m_html += QStringLiteral("</table>"); }
    // Cells as HTML.
    void Row(const QStringList& cells) { m_html += RowHtml(cells); }
    // A row of header cells after the column heads: it goes with the table's first row.
    void HeadRow(const QStringList& cells)
    {
        // Searches the whole string from its end, so it finds this table's own head only as long
        // as no later table has been opened. Text that went through Html() cannot form the tag. A
        // second call puts its row below the first.
        m_html.insert(m_html.lastIndexOf(QStringLiteral("</thead>")), RowHtml(cells));
    }
    // One cell across every column.
    void WideRow(const QString& cell, int columns)
    {
        // The cell goes in last, so a % inside it is not taken for a place marker.
        m_html += QStringLiteral("<tr><td colspan=\"%1\">%2</td></tr>").arg(columns).arg(cell);
    }

private:
    static QString RowHtml(const QStringList& cells)
    {
        QString row = QStringLiteral("<tr>");
        for (const QString& c : cells)
            row += QStringLiteral("<td>%1</td>").arg(c);
        return row + QStringLiteral("</tr>");
    }

    QString& m_html;
};

void HeaderSection(const ReportHeader& h, QString& html)
{
    Table t(html, {QStringLiteral("Link"), QString()});
    // The value is taken as HTML: texts from the report pass through Html() first, numbers need no
    // escaping.
    auto row = [&](const char* name, const QString& value) { t.Row({QString::fromUtf8(name), value}); };
    row("Date and time", Html(h.date));
    row("Program", Html(h.program));
    row("Port", Html(h.port));
    row("Adapter", h.adapter.empty() ? QStringLiteral("not a USB adapter") : Html(h.adapter));
    if (!h.adapterStableName.empty())
        row("Stable name", Html(h.adapterStableName));
    row("Baud rate", QString::number(h.baud));
    row("Line format", Html(LineFormatName(h.format)));
    row("Slave address", QString::number(h.slave));
    row("Link statistics", Html(LinkCountsText(h.link)));
}

void GroupSection(const ReportGroup& g, QString& html)
{
    Table t(html,
            {QStringLiteral("Label"), QStringLiteral("Address"), QStringLiteral("Value"), QStringLiteral("Meaning")},
            QStringLiteral("<h2>%1</h2>").arg(Html(g.title)));
    for (const ReportRegister& r : g.registers) {
        // Stays in place when the register has no value. A packed register shows its bits and the
        // unsigned word, so -1 reads "0xffff (65535)"; the others show the signed number.
        QString value = NotRead();
        if (r.value)
            value = r.packed ? QStringLiteral("%1 (%2)").arg(Hex(*r.value)).arg(static_cast<uint16_t>(*r.value))
                             : QString::number(*r.value);
        t.Row({Html(r.label), AddressText(r.address), value, Html(r.meaning)});
    }
}

void ChoicesSection(const std::vector<ReportChoice>& choices, QString& html)
{
    // Returns before the Table is made, since its constructor alone would already write a title
    // and heads.
    if (choices.empty())
        return;
    Table t(html, {QStringLiteral("Setting"), QStringLiteral("Choice"), QStringLiteral("Register")},
            QStringLiteral("<h3>%1 choices</h3>").arg(QString::fromUtf8(kSystemConfigTitle)));
    for (const ReportChoice& c : choices)
        t.Row({Html(c.setting), c.shown ? Html(c.choice) : QStringLiteral("<i>%1</i>").arg(Html(c.choice)),
               AddressText(c.address)});
}

void RunStatusSection(const ReportRunStatus& s, QString& html)
{
    html += QStringLiteral("<h2>%1</h2>").arg(QString::fromUtf8(kRunStatusTitle));
    // With no word to show, the section ends here with the address and the not-read text.
    if (!s.word) {
        html += QStringLiteral("<p>Run status word, register %1: %2</p>").arg(AddressText(s.address), NotRead());
        return;
    }
    html += QStringLiteral("<p>Run status word, register %1: %2 (%3)</p>")
                .arg(AddressText(s.address), Hex(*s.word))
                .arg(static_cast<uint16_t>(*s.word));
    Table t(html,
            {QStringLiteral("Lamp"), QStringLiteral("Bit"), QStringLiteral("Lamp shows"), QStringLiteral("Meaning")});
    for (const ReportLamp& l : s.lamps) {
        // Finds the bit's number from its mask by shifting until 1 is left: 0x0008 shifted by 0, 1
        // and 2 gives 8, 4 and 2, and by 3 gives 1, so the number is 3. The limit of 15 ends the
        // loop for a mask that never comes down to 1.
        int bit = 0;
        while (bit < 15 && (l.bit >> bit) != 1)
            ++bit;
        const QString lamp = l.green ? QStringLiteral("<font color=\"#007a00\"><b>&#9679; green</b></font>")
                                     : QStringLiteral("<font color=\"#c00000\"><b>&#9679; red</b></font>");
        // The colour reads differently by kind of lamp: red on a fault lamp is a fault, red on any
        // other only says that it is not running.
        const char* meaning = l.fault ? (l.green ? "no fault" : "FAULT") : (l.green ? "running" : "not running");
        t.Row({Html(l.name), QStringLiteral("%1 (%2)").arg(bit).arg(Hex(l.bit)), lamp, QString::fromUtf8(meaning)});
    }
}

void ReferenceSection(const ReportReference& r, QString& html)
{
    html += QStringLiteral("<h2>Differences from the reference</h2>");
    QString from = Html(r.file);
    if (!r.fileDate.empty() || !r.fileProgram.empty())
        from += QStringLiteral(" (saved %1 by %2)").arg(Html(r.fileDate), Html(r.fileProgram));
    if (r.differences.empty()) {
        // The file's text is put in after the count, so a % in a file name cannot take the count's
        // place. The sentence below keeps the same order.
        html += QStringLiteral("<p>The drive holds all %1 registers of %2 compared.</p>").arg(r.compared).arg(from);
        return;
    }
    html +=
        QStringLiteral("<p>%1 of %2 registers differ from %3.</p>").arg(r.differences.size()).arg(r.compared).arg(from);
    Table t(html, {QStringLiteral("Address"), QStringLiteral("Name"), QStringLiteral("File"), QStringLiteral("Drive")});
    for (const ReportDifference& d : r.differences)
        t.Row({AddressText(d.address), Html(d.name), QString::number(d.fileValue), QString::number(d.driveValue)});
}

// The plots' places in the text, filled in once the HTML is laid out.
QString PlotMark(size_t index)
{
    // The closing @@ keeps one mark from being found inside another: "@@plot-1@@" does not occur
    // in "@@plot-10@@".
    return QStringLiteral("@@plot-%1@@").arg(index);
}

void StepsSection(const ReportSteps& s, QString& html, std::vector<ReportPlot>& plots)
{
    html += QStringLiteral("<h2>Step responses</h2><p>From %1 (%2 rows).</p>").arg(Html(s.file)).arg(s.rows);
    if (s.pairs.empty())
        html += QStringLiteral("<p>No command with its actual signal.</p>");
    for (const ReportStepPair& p : s.pairs) {
        html += QStringLiteral("<h3>%1 / %2</h3>").arg(Html(p.command), Html(p.actual));
        if (p.wholeRun)
            html += QStringLiteral("<p>No step found: the whole run measured.</p>");
        for (size_t i = 0; i < p.steps.size(); ++i) {
            const ReportStep& step = p.steps[i];
            QStringList heads;
            for (const char* name : kStepFigureNames)
                heads << QString::fromUtf8(name);
            // Lives for one turn of the loop, so the table is closed before the next step or the
            // closing paragraph is appended.
            Table t(html, heads,
                    QStringLiteral("<b>Step %1</b> of %2 / %3, %4 to %5 ms")
                        .arg(i + 1)
                        .arg(Html(p.command), Html(p.actual))
                        .arg(step.fromMs, 0, 'f', 0)
                        .arg(step.toMs, 0, 'f', 0));
            QStringList cells;
            // Cells and heads are matched by position alone, so the texts must come in the order
            // of kStepFigureNames and in the same number.
            for (const std::string& text : StepFigureTexts(step.figures))
                cells << Html(text);
            // The figures head the plot, so that the two never go to different pages.
            t.HeadRow(cells);
            // The mark takes the vector's size before the plot is added, so mark n belongs to
            // plots[n]. The count runs on over the pairs: after a first pair with 3 steps, the
            // next pair's first step gets mark 3.
            t.WideRow(PlotMark(plots.size()), static_cast<int>(heads.size()));
            // Holds a pointer to the step in the report, not a copy. The names stay unescaped
            // because the painter draws them as plain text.
            plots.push_back({&step, QString::fromStdString(p.command), QString::fromStdString(p.actual)});
        }
        if (p.stepsLeftOut > 0)
            html += QStringLiteral("<p>%1 more steps in the run are not listed.</p>").arg(p.stepsLeftOut);
    }
}

void EndSection(const CommissioningReport& r, QString& html)
{
    // The line breaks are put in after the escaping, or <br> would be printed as text.
    html += QStringLiteral("<h2>Note</h2><p>%1</p>")
                .arg(r.note.empty() ? QStringLiteral("&mdash;") : Html(r.note).replace(QLatin1Char('\n'), "<br>"));
    html += QStringLiteral("<p><br>Commissioned by: <b>%1</b></p>")
                .arg(r.engineer.empty() ? QStringLiteral("&mdash;") : Html(r.engineer));
    html += QStringLiteral("<p><br><br>Signature: ______________________________</p>");
}

QString ReportHtml(const CommissioningReport& r, std::vector<ReportPlot>& plots)
{
    QString html = QStringLiteral("<html><body>");
    html += QStringLiteral("<h1>%1</h1><p>%2</p>").arg(QString::fromUtf8(kReportTitle), Html(r.header.date));
    HeaderSection(r.header, html);
    for (const ReportGroup& g : r.groups) {
        GroupSection(g, html);
        // The choices are written only behind the group with exactly this title; a report without
        // such a group shows none of them.
        if (g.title == kSystemConfigTitle)
            ChoicesSection(r.systemConfig, html);
    }
    RunStatusSection(r.runStatus, html);
    if (r.reference)
        ReferenceSection(*r.reference, html);
    if (r.steps)
        StepsSection(*r.steps, html, plots);
    EndSection(r, html);
    html += QStringLiteral("</body></html>");
    return html;
}

// Each mark's paragraph becomes the plot, an object the layout sizes and the plot handler draws.
void PlacePlots(QTextDocument& doc, size_t count, double width)
{
    // The HTML must be loaded by now, as the marks are looked up in the document's text. A mark
    // that is not found is passed over, and the other plots keep their indices.
    for (size_t i = 0; i < count; ++i) {
        QTextCursor c = doc.find(PlotMark(i));
        if (c.isNull())
            continue;
        QTextCharFormat f;
        f.setObjectType(kReportPlotObject);
        f.setProperty(kReportPlotIndex, static_cast<int>(i));
        // The height follows from the width: 1000 units wide gives 420 high.
        f.setProperty(kReportPlotSize, QSizeF(width, width * 0.42));
        // The cursor has the found mark selected, so inserting replaces it with the single
        // character that carries the plot's format.
        c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    }
}

}  // namespace

bool RenderReportPdf(const CommissioningReport& report, std::string& pdf, std::string& why)
{
    // Declared outside the block below so that it outlives the writer that fills it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolutionDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        writer.setTitle(QString::fromUtf8(kReportTitle) + QStringLiteral(", ") +
                        QString::fromStdString(report.header.date));
        writer.setCreator(QString::fromStdString(report.header.program));

        const double mmToDevice = kResolutionDpi / 25.4;
        // The writer's width and height cover the area inside the margins, and painting starts at
        // that area's corner.
        const QRectF page(0, 0, writer.width(), writer.height());
        const QSizeF body(page.width(), page.height() - kFooterMm * mmToDevice);

        QTextDocument doc;
        // Set before the text goes in, so that point sizes are measured at the writer's resolution
        // and not at a screen's.
        doc.documentLayout()->setPaintDevice(&writer);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(kFontPoints);
        doc.setDefaultFont(font);
        // The page margins come from the writer; the document's own would be added to them.
        doc.setDocumentMargin(0);
        // A default style sheet acts only on HTML set after it, so this has to stay before
        // setHtml.
        doc.setDefaultStyleSheet(
            QStringLiteral("h1 { font-size: 16pt; } h2 { font-size: 12pt; } h3 { font-size: 10pt; }"));
        std::vector<ReportPlot> plots;
        doc.setHtml(ReportHtml(report, plots));
        // Made after ReportHtml has filled the vector, because the handler gets its own copy. It
        // is registered before the objects are inserted, so that the layout can ask it for their
        // sizes.
        CReportPlots handler(plots);
        doc.documentLayout()->registerHandler(kReportPlotObject, &handler);
        // A little narrower than the body, as each plot stands in a table cell with borders and
        // padding.
        PlacePlots(doc, plots.size(), body.width() * 0.97);
        // The height given here is what splits the document into pages, and pageCount and the
        // offsets below depend on it.
        doc.setPageSize(body);

        QPainter painter;
        if (!painter.begin(&writer)) {
            why = "the PDF could not be started";
            return false;
        }
        QFont footerFont = font;
        footerFont.setPointSize(kFontPoints - 1);
        const int pages = doc.pageCount();
        for (int i = 0; i < pages; ++i) {
            // Starting the painter already opens the first page, so a new one is asked for only
            // from the second on.
            if (i > 0)
                writer.newPage();
            painter.save();
            // The document is one tall column of pages, each as high as the body. Moving it up by
            // i heights brings page i to the top; the clip set after that is therefore in document
            // coordinates.
            painter.translate(0, -i * body.height());
            const QRectF pageInDoc(0, i * body.height(), body.width(), body.height());
            painter.setClipRect(pageInDoc);
            // The layout draws every block that meets its clip: a block whose margin
            // only reaches over a page's edge would be drawn (clipped away, yet there
            // for a reader that takes the text) on both pages. No line is as thin as
            // this edge, and none is split between two pages.
            const double edge = QFontMetricsF(font, &writer).height() / 2;
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = pageInDoc.adjusted(0, edge, 0, -edge);
            doc.documentLayout()->draw(&painter, context);
            // Takes back both the offset and the clip: the footer is placed in page coordinates,
            // below the body, where the clip would cut it off.
            painter.restore();
            painter.setFont(footerFont);
            painter.setPen(Qt::darkGray);
            // Uses the lower 60% of the footer strip, 4.8 of 8 mm, which leaves 3.2 mm free under
            // the text.
            const QRectF footer(0, page.height() - kFooterMm * mmToDevice * 0.6, page.width(),
                                kFooterMm * mmToDevice * 0.6);
            painter.drawText(
                footer, Qt::AlignLeft | Qt::AlignVCenter,
                QString::fromUtf8(kReportTitle) + QStringLiteral(", ") + QString::fromStdString(report.header.date));
            painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages));
        }
        // Ended by hand, not by the destructor, so that a failure can be reported.
        if (!painter.end()) {
            why = "the PDF could not be finished";
            return false;
        }
    }
    // Read only after the block has closed, when the painter and the writer are done with the
    // buffer.
    pdf = buffer.data().toStdString();
    if (pdf.empty()) {
        why = "Qt wrote no PDF";
        return false;
    }
    return true;
}
