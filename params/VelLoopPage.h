/*
 * Declares a page that keeps nine loop values as integers beside a table of pointers to them. The
 * base reaches both through the Group() and Fields() overrides.
 */
#pragma once
// The "Vel Loop" page of the Parameter Config dialog (template 141).
#include "params/LoopPage.h"

#include <array>
#include <memory>

namespace Ui {
class VelLoopPage;
}

class CVelLoopPage : public CLoopPage {
    Q_OBJECT
public:
    explicit CVelLoopPage(IScreenLink& link, QWidget* parent = nullptr);
    ~CVelLoopPage() override;

    std::span<const int> Group() const override;
    std::span<const Field> Fields() const override { return m_fields; }

    int32_t m_nAcc = 0;
    int32_t m_nVd = 0;
    int32_t m_nAff = 0;
    int32_t m_nDec = 0;
    int32_t m_nVelFilter = 0;
    int32_t m_nVi = 0;
    int32_t m_nVelLimit = 0;
    int32_t m_nVp = 0;
    int32_t m_nContinuousVel = 0;

private:
    std::unique_ptr<Ui::VelLoopPage> m_ui;
    // Holds the addresses of this object's own members, so the table is valid for this page alone.
    const std::array<Field, 9> m_fields;
};
