/*
 * Builds the page for four limit values. The constructor fills a table tying each value member to
 * its control id, label and register, and Group() names the registers the page belongs with.
 */
#include "params/ThresholdPage.h"

#include "link/DriveRegisters.h"
#include "params/ThresholdPageIds.h"
#include "ui_ThresholdPage.h"

CThresholdPage::CThresholdPage(IScreenLink& link, QWidget* parent)
    : CLoopPage(link, parent),
      m_ui(std::make_unique<Ui::ThresholdPage>()),
      m_fields{
          {{&m_nI2tLimit, ThresholdIds::kI2tLimit, "I2T Limit:", kRegI2tLimit},
           {&m_nTempLimit, ThresholdIds::kTempLimit, "Temp. Limit:", kRegTempLimit},
           {&m_nOverVoltageLimit, ThresholdIds::kOverVoltageLimit, "Over  Voltage Limit:", kRegOverVoltageLimit},
           {&m_nUnderVoltageLimit, ThresholdIds::kUnderVoltageLimit, "Under Voltage Limit:", kRegUnderVoltageLimit}}}
{
    // The widgets exist once setupUi has run, so MakeChildPage comes after it.
    m_ui->setupUi(this);
    MakeChildPage();
}

// Defined here, where Ui::ThresholdPage is complete; the header only forward-declares it.
CThresholdPage::~CThresholdPage() = default;

std::span<const int> CThresholdPage::Group() const
{
    return kGroupThreshold;
}
