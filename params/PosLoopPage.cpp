/*
 * Builds the position loop page by tying five integer members to their control ids, labels and
 * drive registers in one table, which the page hands out together with its register group.
 */
#include "params/PosLoopPage.h"

#include "link/DriveRegisters.h"
#include "params/PosLoopPageIds.h"
#include "ui_PosLoopPage.h"

CPosLoopPage::CPosLoopPage(IScreenLink& link, QWidget* parent)
    : CLoopPage(link, parent),
      m_ui(std::make_unique<Ui::PosLoopPage>()),
      m_fields{{{&m_nPp, PosLoopIds::kPp, "Pp:", kRegPp},
                {&m_nPosFilter, PosLoopIds::kPosFilter, "Pos Filtter:", kRegPosFilter},
                {&m_nPf, PosLoopIds::kPf, "Pf:", kRegPf},
                {&m_nPosError, PosLoopIds::kPosError, "Pos Error:", kRegPosErrorSetting},
                {&m_nPd, PosLoopIds::kPd, "Pd:", kRegPd}}}
{
    m_ui->setupUi(this);
    MakeChildPage();
}

// Defaulted here, where the included ui header makes Ui::PosLoopPage complete for unique_ptr to
// delete.
CPosLoopPage::~CPosLoopPage() = default;

std::span<const int> CPosLoopPage::Group() const
{
    return kGroupPosLoop;
}
