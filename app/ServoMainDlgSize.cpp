// The main window's size: the template's width, any height down to the rows
// at their natural size over a plot at its least, and no larger than the
// screen's free area. Only the plot takes what the window gains or loses in
// height, so nothing else moves or is cut.
#include "app/ServoMainDlg.h"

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
// What a window manager adds around the client area: borders and title bar.
constexpr QSize kFrameAllowance{16, 40};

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
    layout()->invalidate();
    layout()->activate();
    // The plot's size hint is its minimum: the layout's hint is every other
    // row at its natural size below the smallest plot.
    const QSize natural = layout()->sizeHint();
    setMinimumSize(std::max(templateSize.width(), natural.width()), natural.height());

    QSize wanted = templateSize.expandedTo(minimumSize());
    if (const QScreen* s = screen())
        wanted = wanted.boundedTo(s->availableGeometry().size() - kFrameAllowance);
    resize(wanted.expandedTo(minimumSize()));
}
