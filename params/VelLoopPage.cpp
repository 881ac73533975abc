/*
 * Builds the page for nine velocity loop values. The constructor's table ties each value member to
 * its control id, label and register, while Group() supplies the page's register list.
 */
#include "params/VelLoopPage.h"

#include "link/DriveRegisters.h"
#include "params/VelLoopPageIds.h"
#include "ui_VelLoopPage.h"

// The braces nest three deep: m_fields, the array inside std::array, then one Field per row. The
// row count must match the 9 in the header.
CVelLoopPage::CVelLoopPage(IScreenLink& link, QWidget* parent)
    : CLoopPage(link, parent),
      m_ui(std::make_unique<Ui::VelLoopPage>()),
      m_fields{{{&m_nAcc, VelLoopIds::kAcc, "Acc:", kRegAcc},
                {&m_nVd, VelLoopIds::kVd, "Vd:", kRegVd},
                {&m_nAff, VelLoopIds::kAff, "Aff:", kRegVf},
                {&m_nDec, VelLoopIds::kDec, "Dec:", kRegDec},
                {&m_nVelFilter, VelLoopIds::kVelFilter, "Vel Filtter:", kRegVelFilter},
                {&m_nVi, VelLoopIds::kVi, "Vi:", kRegVi},
                {&m_nVelLimit, VelLoopIds::kVelLimit, "Vel Limit:", kRegVelLimit},
                {&m_nVp, VelLoopIds::kVp, "Vp:", kRegVp},
                {&m_nContinuousVel, VelLoopIds::kContinuousVel, "Continuous Vel:", kRegContinuousVel}}}
{
    // Creates the widgets before MakeChildPage runs.
    m_ui->setupUi(this);
    MakeChildPage();
}

// unique_ptr needs the complete Ui type to delete it.
CVelLoopPage::~CVelLoopPage() = default;

std::span<const int> CVelLoopPage::Group() const
{
    return kGroupVelLoop;
}
