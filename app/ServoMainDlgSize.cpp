// The main window's size: the template's width where the screen has room for
// it, any height down to the rows at their natural size over a plot at its
// least, and no larger than the screen's free area. Only the plot takes what
// the window gains or loses in height, so nothing else moves or is cut. On a
// screen too narrow for the row of channel, statistics, gain and time boxes,
// the gain and time boxes move to a row of their own below it; on one too low,
// the plot's least height gives way.
#include "app/ServoMainDlg.h"

#include "app/ScreenFit.h"
#include "ui_ServoMainDlg.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

using namespace MainIds;

namespace {

// The widest value a statistics box shows: a joined pair's minimum,
// -32768 x 256 - 32768.
constexpr char kWidestStatistic[] = "-8421376";
// The plot stays at least this high however low the screen.
constexpr int kLeastPlotHeight = 80;

// Wide enough for its longest entry: the label is drawn 1 px inside the
// edit field on each side. (The combo's own size hint can fall a pixel short
// at fractional font sizes.)
void FitComboToItems(QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const int width = std::max(combo->width(), combo->sizeHint().width());
    option.rect = QRect(0, 0, width, combo->sizeHint().height());
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    combo->setMinimumWidth(std::max(combo->minimumWidth(), widest + 2 + (width - field.width())));
}

}  // namespace

void CServoMainDlg::WrapMiddleRow()
{
    if (m_ui->mainLayout->indexOf(m_ui->middleRowLayout) < 0)
        return;
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("middleRowWrapLayout"));
    m_ui->middleRowLayout->removeWidget(m_ui->gainGroup);
    m_ui->middleRowLayout->removeItem(m_ui->timeColumnLayout);
    m_ui->middleRowLayout->addStretch(1);
    row->addWidget(m_ui->gainGroup);
    row->addLayout(m_ui->timeColumnLayout);
    row->addStretch(1);
    m_ui->mainLayout->insertLayout(m_ui->mainLayout->indexOf(m_ui->middleRowLayout) + 1, row);
}

void CServoMainDlg::FitToScreen()
{
    for (QComboBox* combo : findChildren<QComboBox*>())
        FitComboToItems(combo);
    for (const auto& fields : {kMaxFields, kMinFields, kAverageFields}) {
        for (int id : fields) {
            auto* box = qobject_cast<QLabel*>(GetDlgItem(id));
            if (!box)
                continue;
            const int text = box->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestStatistic));
            const int room = text + 2 * box->frameWidth() + 4;
            box->setMinimumWidth(std::max(box->minimumWidth(), room));
        }
    }
    if (!layout())
        return;
    const QSize templateSize = size();
    const QSize room = screenfit::ClientRoom(m_screenFit.Available(), m_screenFit.Frame());
    layout()->invalidate();
    layout()->activate();
    if (layout()->sizeHint().width() > room.width()) {
        WrapMiddleRow();
        layout()->invalidate();
        layout()->activate();
    }
    // The plot's size hint is its minimum: the layout's hint is every other
    // row at its natural size below the smallest plot.
    QSize natural = layout()->sizeHint();
    if (natural.height() > room.height()) {
        QWidget* plot = m_ui->curveArea;
        const int least = std::max(kLeastPlotHeight, plot->minimumHeight() - (natural.height() - room.height()));
        if (least < plot->minimumHeight()) {
            plot->setMinimumHeight(least);
            layout()->invalidate();
            layout()->activate();
            natural = layout()->sizeHint();
        }
    }
    setMinimumSize(std::max(std::min(templateSize.width(), room.width()), natural.width()), natural.height());
    resize(templateSize.boundedTo(room).expandedTo(minimumSize()));
    m_screenFit.Place(CScreenFit::Placement::Centred);
}
