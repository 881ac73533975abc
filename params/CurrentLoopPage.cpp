/*
 * Binds four named fields to the register values the base class stores, and shows the form as a
 * child page.
 */
#include "params/CurrentLoopPage.h"

#include "link/DriveRegisters.h"

#include "ui_CurrentLoopPage.h"

// The base constructor must have filled its fields first: FieldRef throws for an address without a
// box.
CCurrentLoopPage::CCurrentLoopPage(IScreenLink& link, QWidget* parent)
    : CLoopPage(link, RegisterScreen::CurrentLoopPage, RegisterGroup::CurrentLoop, parent),
      m_nContinuousCurrent(FieldRef(kRegContinuousCurrent)),
      m_nCi(FieldRef(kRegCi)),
      m_nLimitCurrent(FieldRef(kRegLimitCurrent)),
      m_nCp(FieldRef(kRegCp)),
      m_ui(std::make_unique<Ui::CurrentLoopPage>())
{
    m_ui->setupUi(this);
    MakeChildPage();
}

CCurrentLoopPage::~CCurrentLoopPage() = default;
