#pragma once
// A dialog built from a template (a Designer form whose controls carry their
// ids in the dynamic property "controlId"), run modally as a nested loop or
// created modeless. The object lives on; its window exists between creation and
// destruction, and only then has a handle that messages can reach.
#include "platform/core/MessageBox.h"
#include "platform/core/WindowMessages.h"

using LRESULT = intptr_t;

#include <QDialog>
#include <QPointer>
#include <QString>

#include <map>
#include <unordered_map>

class QTimer;

constexpr int IDCANCEL = 2;  // IDOK comes with the message boxes

class CDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDialog(QWidget* parent = nullptr);
    ~CDialog() override;

    // Creates the window, runs OnInitDialog, then a nested loop until EndDialog;
    // destroys the window and returns the result.
    int DoModal();
    // Creates the window modeless (not shown) and runs OnInitDialog. False when
    // it exists already.
    bool Create();
    // Hides and destroys the window; no effect when none exists.
    void DestroyWindow();
    // Ends a modal run with `result` (or destroys a modeless window).
    void EndDialog(int result);

    bool IsWindowCreated() const { return m_hWnd != 0; }
    WindowHandle GetSafeHwnd() const { return m_hWnd; }

    // The control with this id in this window (not in windows it owns), or
    // null. The controls are found once and remembered; only an id not found
    // among them makes the window look again.
    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    void SetWindowText(const QString& text) { setWindowTitle(text); }
    void CenterWindow();
    void ShowWindow()
    {
        show();
        raise();
    }

    // Timers by id: OnTimer(id) every `ms` until KillTimer. Setting an id again restarts it.
    void SetTimer(int id, int ms);
    void KillTimer(int id);
    bool HasTimer(int id) const;

    // Delivery of posted messages and of timers.
    virtual LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) { return 0; }
    virtual void OnTimer(int id) {}

protected:
    virtual bool OnInitDialog() { return true; }
    // Runs just before the window goes away.
    virtual void OnDestroy() {}
    // The close box, and Escape. Default for both: end as Cancel does.
    virtual void OnClose() { EndDialog(IDCANCEL); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // What a click on the default button / Enter does when the dialog wires it (QDialog::accept).
    virtual void OnOK() { EndDialog(IDOK); }
    // Keyboard filter: sees every key press meant for this window or its
    // controls before they do; true swallows it. Active only after
    // EnablePreTranslate().
    virtual bool PreTranslateKey(int key) { return false; }
    void EnablePreTranslate();

    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool InOwnedWindow(const QWidget* control) const;
    void FindControls() const;
    void CreateWindowHandle();
    void ReleaseWindowHandle();

    WindowHandle m_hWnd = 0;
    bool m_bModal = false;
    bool m_bEnded = false;
    int m_nEndResult = 0;
    bool m_bFilter = false;
    std::map<int, QTimer*> m_timers;
    mutable std::unordered_map<int, QPointer<QWidget>> m_controls;
};
