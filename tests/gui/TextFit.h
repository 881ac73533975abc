#pragma once
// Whether the texts of a window fit the controls that show them: for every
// visible label, button, check box, radio button, group box title, combo box
// entry and filled edit, the text's width (and height) in the control's own
// font against the room the control gives it. And fonts as a desktop at
// another DPI setting gives them: the same point sizes, more pixels.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace guitest {

inline std::string Describe(const QWidget* w, const QString& text, int need, int have, const char* what)
{
    return (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) +
           ": \"" + text.toStdString() + "\" needs " + std::to_string(need) + " px " + what + ", has " +
           std::to_string(have);
}

// Every text in `root` (a shown window) that its control cuts, described.
inline std::vector<std::string> CutTexts(const QWidget* root)
{
    std::vector<std::string> cut;
    auto check = [&](const QWidget* w, const QString& text, int need, int have, const char* what) {
        if (need > have)
            cut.push_back(Describe(w, text, need, have, what));
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0)
            continue;
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<const QLabel*>(w)) {
            const QString text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            const QRect room =
                label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
            if (label->wordWrap()) {
                const QRect needed = fm.boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
                check(w, text, needed.height(), room.height(), "high (wrapped)");
            } else {
                int widest = 0;
                for (const QString& line : text.split('\n'))
                    widest = std::max(widest, fm.horizontalAdvance(line));
                check(w, text, widest, room.width(), "wide");
                check(w, text, fm.height() * static_cast<int>(text.count('\n') + 1), room.height(), "high");
            }
        } else if (auto* check_ = qobject_cast<const QCheckBox*>(w); check_ || qobject_cast<const QRadioButton*>(w)) {
            auto* button = static_cast<const QAbstractButton*>(w);
            const bool radio = check_ == nullptr;
            const QStyle* style = w->style();
            const int indicator =
                style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w) +
                style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                                   nullptr, w);
            const QString text = QString(button->text()).remove('&');
            if (!text.isEmpty()) {
                check(w, text, indicator + fm.horizontalAdvance(text), w->width(), "wide");
                check(w, text, fm.height(), w->height(), "high");
            }
        } else if (auto* button = qobject_cast<const QPushButton*>(w)) {
            const QString text = QString(button->text()).remove('&');
            if (!text.isEmpty()) {
                // The text inside the button's frame and its focus margin.
                const int frame = 2 * (w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) + 2);
                check(w, text, fm.horizontalAdvance(text) + frame, w->width(), "wide");
                check(w, text, fm.height() + 4, w->height(), "high");
            }
        } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
            if (!group->title().isEmpty())
                check(w, group->title(), fm.horizontalAdvance(group->title()) + 16, w->width(), "wide");
        } else if (auto* combo = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            // The label is drawn 1 px inside the field on each side.
            for (int i = 0; i < combo->count(); ++i)
                check(w, combo->itemText(i), fm.horizontalAdvance(combo->itemText(i)) + 2, field.width(), "wide");
            check(w, combo->currentText(), combo->minimumSizeHint().height(), w->height(), "high");
        } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth = edit->hasFrame() ? w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, w) : 0;
            const QRect room = w->style()->subElementRect(QStyle::SE_LineEditContents, &option, w);
            // The line edit's own 2 px horizontal text margin on each side.
            if (!edit->text().isEmpty())
                check(w, edit->text(), fm.horizontalAdvance(edit->text()) + 4, room.width(), "wide");
            check(w, edit->text(), fm.height(), room.height(), "high");
        }
    }
    return cut;
}

// Gives `root` and every widget below it with a font of its own the pixel
// sizes a desktop at `dpi` gives their point sizes (the screens here count
// 96 dots per inch).
inline void ScaleFontsForDpi(QWidget* root, int dpi)
{
    const double factor = dpi / 96.0;
    std::vector<std::pair<QWidget*, double>> own{{root, root->font().pointSizeF()}};
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->testAttribute(Qt::WA_SetFont) && (w->font().resolveMask() & QFont::SizeResolved))
            own.emplace_back(w, w->font().pointSizeF());
    for (auto [w, points] : own) {
        QFont f = w->font();
        f.setPointSizeF(points * factor);
        w->setFont(f);
    }
}

}  // namespace guitest
