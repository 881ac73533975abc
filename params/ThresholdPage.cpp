/*
 * Binds the page's four limit members as references to what the base's FieldRef returns, so they
 * hold no values of their own.
 */
#include "params/ThresholdPage.h"

#include "link/DriveRegisters.h"

#include "ui_ThresholdPage.h"

CThresholdPage::CThresholdPage(IScreenLink& link, QWidget* parent)
    : CLoopPage(link, RegisterScreen::ThresholdPage, RegisterGroup::Threshold, parent),
      m_nI2tLimit(FieldRef(kRegI2tLimit)),
      m_nTempLimit(FieldRef(kRegTempLimit)),
      m_nOverVoltageLimit(FieldRef(kRegOverVoltageLimit)),
      m_nUnderVoltageLimit(FieldRef(kRegUnderVoltageLimit)),
      m_ui(std::make_unique<Ui::ThresholdPage>())
{
    m_ui->setupUi(this);
    MakeChildPage();
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
CThresholdPage::~CThresholdPage() = default;
