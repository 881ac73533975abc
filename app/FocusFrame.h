#pragma once
// A focus frame for buttons whose own painting shows none (the channels'
// colour buttons, which paint a plain patch, and "Exit", whose default-button
// rim hides the style's focus mark): a dotted rectangle inside the button
// while it has the keyboard focus, black over white so that it shows on any
// colour.
#include <QObject>

class QWidget;

class CFocusFrame : public QObject {
public:
    // Draws the frame over `button` whenever it has the focus; more than one button may be watched.
    void Watch(QWidget* button);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
