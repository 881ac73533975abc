/*
 * Builds the About form; the destructor sits here because unique_ptr needs Ui::AboutDlg complete.
 */
#include "app/AboutDlg.h"

#include "app/AppResources.h"
#include "ui_AboutDlg.h"

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(parent), m_ui(std::make_unique<Ui::AboutDlg>())
{
    InitAppResources();
    m_ui->setupUi(this);
    setWindowIcon(LoadAppIcon());
}

CAboutDlg::~CAboutDlg() = default;
