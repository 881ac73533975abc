/*
 * Wraps a QLabel it does not own; while none is attached, or the control is another kind of
 * widget, setting does nothing and reading gives an empty text.
 */
#pragma once
// A static text bound to a template control.
#include <QLabel>
#include <QString>

class CStatic {
public:
    void Attach(QWidget* control) { m_pLabel = qobject_cast<QLabel*>(control); }
    QLabel* Widget() const { return m_pLabel; }
    void SetWindowText(const QString& text)
    {
        if (m_pLabel)
            m_pLabel->setText(text);
    }
    QString GetWindowText() const { return m_pLabel ? m_pLabel->text() : QString(); }

private:
    QLabel* m_pLabel = nullptr;
};
