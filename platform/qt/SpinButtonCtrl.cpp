/*
 * Steps a bounded position from arrow clicks and from keys, and mirrors it into a buddy edit. Both
 * inputs meet in Step, which goes through SetPos, the one place that clamps, stores, shows and
 * signals. The buddy's keys are caught by an event filter; text typed there is not read back into
 * the position.
 */
#include "platform/qt/SpinButtonCtrl.h"

#include <QKeyEvent>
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
        // A click on an arrow thus falls through to this control, whose focus proxy passes the
        // focus to the buddy.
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
    setFocusPolicy(Qt::ClickFocus);  // no tab stop of its own: the buddy is one
}

void CSpinButtonCtrl::SetRange(int lower, int upper)
{
    m_nLower = std::min(lower, upper);
    m_nUpper = std::max(lower, upper);
    // Pulls the old position into the new range: 80 with SetRange(50, 10) becomes 50 and is
    // signalled.
    SetPos(m_nPos);
}

void CSpinButtonCtrl::SetPos(int pos)
{
    const int clamped = std::clamp(pos, m_nLower, m_nUpper);
    const bool changed = clamped != m_nPos;
    m_nPos = clamped;
    // Shown even when nothing changed, which overwrites text typed into the buddy. At the upper
    // limit of 100, a step up shows 100 again without a signal.
    ShowPos();
    if (changed)
        emit posChanged(m_nPos);
}

void CSpinButtonCtrl::SetBuddy(QLineEdit* buddy)
{
    // Otherwise the former buddy's arrow keys would go on stepping this control.
    if (m_pBuddy)
        m_pBuddy->removeEventFilter(this);
    m_pBuddy = buddy;
    setFocusProxy(buddy);
    if (m_pBuddy)
        m_pBuddy->installEventFilter(this);
    ShowPos();
}

int CSpinButtonCtrl::StepForKey(const QKeyEvent* e)
{
    // Shift is not in the mask, so Shift+Up still steps.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    return e->key() == Qt::Key_Up ? +1 : e->key() == Qt::Key_Down ? -1 : 0;
}

void CSpinButtonCtrl::keyPressEvent(QKeyEvent* e)
{
    if (const int step = StepForKey(e)) {
        Step(step);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_pBuddy && e->type() == QEvent::KeyPress) {
        if (const int step = StepForKey(static_cast<QKeyEvent*>(e))) {
            Step(step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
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
