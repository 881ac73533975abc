#pragma once
// A channel's colour button: a push button that paints itself as a solid
// patch of its colour with a sunken edge, nothing else; disabled, the patch
// is faded and hatched. Clicks reach the owner as ordinary button clicks.
#include "platform/core/ColorRef.h"

#include <QPushButton>

class CColorSwatch : public QPushButton {
    Q_OBJECT
public:
    explicit CColorSwatch(QWidget* parent = nullptr);

    COLORREF m_crColor = 0xFF0000;

protected:
    void paintEvent(QPaintEvent* e) override;
};
