#include "platform/qt/SpinButtonCtrl.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent)
    : QWidget(parent), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {m_pUp, m_pDown}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setFixedWidth(16);
        layout->addWidget(b);
    }
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown->setArrowType(Qt::DownArrow);
    m_pUp->setObjectName("up");
    m_pDown->setObjectName("down");
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void CSpinButtonCtrl::SetRange(int lower, int upper)
{
    m_nLower = std::min(lower, upper);
    m_nUpper = std::max(lower, upper);
    SetPos(m_nPos);
}

void CSpinButtonCtrl::SetPos(int pos)
{
    const int clamped = std::clamp(pos, m_nLower, m_nUpper);
    const bool changed = clamped != m_nPos;
    m_nPos = clamped;
    ShowPos();
    if (changed)
        emit posChanged(m_nPos);
}

void CSpinButtonCtrl::SetBuddy(QLineEdit* buddy)
{
    m_pBuddy = buddy;
    ShowPos();
}

void CSpinButtonCtrl::Step(int delta)
{
    if (isEnabled())
        SetPos(m_nPos + delta);
}

void CSpinButtonCtrl::ShowPos()
{
    if (m_pBuddy)
        m_pBuddy->setText(QString::number(m_nPos));
}
