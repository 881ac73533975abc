/*
 * Builds the page on CLoopPage: nine references are bound through FieldRef, one register each,
 * before the generated widgets are set up.
 */
#include "params/VelLoopPage.h"

#include "link/DriveRegisters.h"

#include "ui_VelLoopPage.h"

// m_nAff refers to the field of kRegVf; the two names differ.
CVelLoopPage::CVelLoopPage(IScreenLink& link, QWidget* parent)
    : CLoopPage(link, RegisterScreen::VelLoopPage, RegisterGroup::VelLoop, parent),
      m_nAcc(FieldRef(kRegAcc)),
      m_nVd(FieldRef(kRegVd)),
      m_nAff(FieldRef(kRegVf)),
      m_nDec(FieldRef(kRegDec)),
      m_nVelFilter(FieldRef(kRegVelFilter)),
      m_nVi(FieldRef(kRegVi)),
      m_nVelLimit(FieldRef(kRegVelLimit)),
      m_nVp(FieldRef(kRegVp)),
      m_nContinuousVel(FieldRef(kRegContinuousVel)),
      m_ui(std::make_unique<Ui::VelLoopPage>())
{
    m_ui->setupUi(this);
    MakeChildPage();
}

CVelLoopPage::~CVelLoopPage() = default;
