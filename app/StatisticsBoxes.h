#pragma once
// The statistics boxes while their texts change at every monitor tick: held
// at the size the window's layout gave them, so that a new text lays nothing
// out again, and filling their own background, so that the group box around
// them is not repainted. A resize of the window frees them for its layout;
// the next write holds them again at their new size.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <vector>

class CStatisticsBoxes : public QObject {
public:
    void Attach(QWidget* window, const std::vector<QWidget*>& boxes);
    // Before the texts change: holds the boxes, once the window is laid out.
    void Hold();
    bool Held() const { return m_bHeld; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Free();
    void FillLikeTheirGroup();

    struct Box {
        QPointer<QWidget> widget;
        QSize min, max;  // the layout's bounds when free
    };
    QPointer<QWidget> m_window;
    std::vector<Box> m_boxes;
    bool m_bHeld = false;
    bool m_bFilled = false;
};
