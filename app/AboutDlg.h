#pragma once
// The About dialog (template 100): icon, version line, OK.
#include "platform/qt/Dialog.h"

#include <memory>

namespace Ui {
class AboutDlg;
}

class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

private:
    std::unique_ptr<Ui::AboutDlg> m_ui;
};
