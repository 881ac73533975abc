#pragma once
// The small topmost window that stands over the others while the system waits
// for a series of drive answers: a caption line (control 1046), a status line
// (1038) and a bar from 0 to 100 (1037). Its owner creates, fills and destroys it.
#include "platform/qt/Dialog.h"
#include "platform/qt/Static.h"

#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;

namespace Ui {
class ProgressDlg;
}

// The progress bar bound to a template control.
class CProgressCtrl {
public:
    void Attach(QWidget* control);
    void SetRange(int lower, int upper);
    void SetStep(int step) { m_nStep = step; }
    void SetPos(int pos);  // clamped to the range: above the top shows a full bar
    int GetPos() const;
    QProgressBar* Widget() const { return m_pBar; }

private:
    QProgressBar* m_pBar = nullptr;
    int m_nStep = 10;
};

class CProgressDlg : public CDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    // Creates the window unless one exists, centres and shows it. False when a
    // window existed already (then nothing changes).
    bool Open();
    void SetCaptionLine(const QString& text);
    // A run that can stop early: before Open, its owner gives what Cancel
    // (the button, or Escape) does; the window then shows a Cancel button.
    // Without one, as after every destruction, the window has no Cancel and
    // ignores Escape.
    void SetCancelAction(std::function<void()> cancel);
    QPushButton* CancelButton() const { return m_pCancel; }

    CProgressCtrl m_progress;
    CStatic m_stStatus;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    // Escape: the owner's cancel when it gave one. The window never closes itself.
    void OnCancel() override;
    void OnClose() override {}

private:
    void FitSize();

    std::unique_ptr<Ui::ProgressDlg> m_ui;
    QPushButton* m_pCancel = nullptr;
    std::function<void()> m_cancel;
};
