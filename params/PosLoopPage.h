#pragma once
// The "Pos Loop" page of the Parameter Config dialog (template 140); its
// boxes and group are the register table's.
#include "params/LoopPage.h"

#include <cstdint>
#include <memory>

namespace Ui {
class PosLoopPage;
}

class CPosLoopPage : public CLoopPage {
    Q_OBJECT
public:
    explicit CPosLoopPage(IScreenLink& link, QWidget* parent = nullptr);
    ~CPosLoopPage() override;

    // The fields by their boxes' names (each its register's, as the table binds it).
    int32_t& m_nPp;
    int32_t& m_nPosFilter;
    int32_t& m_nPf;
    int32_t& m_nPosError;
    int32_t& m_nPd;

private:
    std::unique_ptr<Ui::PosLoopPage> m_ui;
};
