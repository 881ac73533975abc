/*
 * Ties the four current loop values to their boxes and registers in one table, through which the
 * base class fills, checks and reads them.
 */
#include "params/CurrentLoopPage.h"

#include "link/DriveRegisters.h"
#include "params/CurrentLoopPageIds.h"
#include "ui_CurrentLoopPage.h"

// The table stores addresses of this object's own members, so they hold only while the page itself
// lives.
CCurrentLoopPage::CCurrentLoopPage(IScreenLink& link, QWidget* parent)
    : CLoopPage(link, parent),
      m_ui(std::make_unique<Ui::CurrentLoopPage>()),
      m_fields{
          {{&m_nContinuousCurrent, CurrentLoopIds::kContinuousCurrent, "Continuous Current:", kRegContinuousCurrent},
           {&m_nCi, CurrentLoopIds::kCi, "Ci:", kRegCi},
           {&m_nLimitCurrent, CurrentLoopIds::kLimitCurrent, "Limit Current:", kRegLimitCurrent},
           {&m_nCp, CurrentLoopIds::kCp, "Cp:", kRegCp}}}
{
    m_ui->setupUi(this);
    MakeChildPage();
}

CCurrentLoopPage::~CCurrentLoopPage() = default;

std::span<const int> CCurrentLoopPage::Group() const
{
    return kGroupCurrentLoop;
}
