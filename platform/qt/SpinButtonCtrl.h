#pragma once
// An up-down control: two arrow buttons that step a position within a range
// and write it, as decimal text, into a buddy edit beside them. The Up and
// Down keys step it too, in the buddy or on the control; a click on an arrow
// puts the focus in the buddy, so that the keys go on from there.
#include <QWidget>

class QLineEdit;
class QToolButton;

class CSpinButtonCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CSpinButtonCtrl(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    int GetRangeLower() const { return m_nLower; }
    int GetRangeUpper() const { return m_nUpper; }
    // Clamped to the range; the buddy shows the new position.
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }
    void SetBuddy(QLineEdit* buddy);

    // One step up (+1) or down (-1), as a click on an arrow does.
    void Step(int delta);

signals:
    void posChanged(int pos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // +1 for Up, -1 for Down, 0 for any other key.
    static int StepForKey(const QKeyEvent* e);

    void ShowPos();

    QToolButton* m_pUp;
    QToolButton* m_pDown;
    QLineEdit* m_pBuddy = nullptr;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
};
