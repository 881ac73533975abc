/*
 * Wraps a QAbstractButton it does not own, so that callers can use it before a control is
 * attached: setters then do nothing and getters return false, 0 or an empty text.
 */
#pragma once
// A push button, check box or radio button bound to a template control.
#include <QAbstractButton>
#include <QString>

class CButton {
public:
    // A widget of another kind casts to null and leaves the wrapper detached.
    void Attach(QWidget* control) { m_pButton = qobject_cast<QAbstractButton*>(control); }
    QAbstractButton* Widget() const { return m_pButton; }
    void EnableWindow(bool enable)
    {
        if (m_pButton)
            m_pButton->setEnabled(enable);
    }
    bool IsWindowEnabled() const { return m_pButton && m_pButton->isEnabled(); }
    void SetWindowText(const QString& text)
    {
        if (m_pButton)
            m_pButton->setText(text);
    }
    QString GetWindowText() const { return m_pButton ? m_pButton->text() : QString(); }
    int GetCheck() const { return m_pButton && m_pButton->isChecked() ? 1 : 0; }
    void SetCheck(int check)
    {
        if (m_pButton)
            m_pButton->setChecked(check != 0);
    }

private:
    QAbstractButton* m_pButton = nullptr;
};
