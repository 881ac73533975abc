#pragma once
// The "Vel Loop" page of the Parameter Config dialog (template 141); its
// boxes and group are the register table's.
#include "params/LoopPage.h"

#include <cstdint>
#include <memory>

namespace Ui {
class VelLoopPage;
}

class CVelLoopPage : public CLoopPage {
    Q_OBJECT
public:
    explicit CVelLoopPage(IScreenLink& link, QWidget* parent = nullptr);
    ~CVelLoopPage() override;

    // The fields by their boxes' names (each its register's, as the table binds it).
    int32_t& m_nAcc;
    int32_t& m_nVd;
    int32_t& m_nAff;
    int32_t& m_nDec;
    int32_t& m_nVelFilter;
    int32_t& m_nVi;
    int32_t& m_nVelLimit;
    int32_t& m_nVp;
    int32_t& m_nContinuousVel;

private:
    std::unique_ptr<Ui::VelLoopPage> m_ui;
};
