/*
 * Binds the page's five named references to the fields FieldRef gives for their registers, then
 * builds the widgets.
 */
#include "params/PosLoopPage.h"

#include "link/DriveRegisters.h"

#include "ui_PosLoopPage.h"

CPosLoopPage::CPosLoopPage(IScreenLink& link, QWidget* parent)
    : CLoopPage(link, RegisterScreen::PosLoopPage, RegisterGroup::PosLoop, parent),
      m_nPp(FieldRef(kRegPp)),
      m_nPosFilter(FieldRef(kRegPosFilter)),
      m_nPf(FieldRef(kRegPf)),
      m_nPosError(FieldRef(kRegPosErrorSetting)),
      m_nPd(FieldRef(kRegPd)),
      m_ui(std::make_unique<Ui::PosLoopPage>())
{
    m_ui->setupUi(this);
    MakeChildPage();
}

// Defined here because unique_ptr needs the complete Ui::PosLoopPage to delete it; the header only
// forward-declares it.
CPosLoopPage::~CPosLoopPage() = default;
