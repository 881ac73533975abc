#pragma once
// The "Current Loop" page of the Parameter Config dialog (template 142); its
// boxes and group are the register table's.
#include "params/LoopPage.h"

#include <cstdint>
#include <memory>

namespace Ui {
class CurrentLoopPage;
}

class CCurrentLoopPage : public CLoopPage {
    Q_OBJECT
public:
    explicit CCurrentLoopPage(IScreenLink& link, QWidget* parent = nullptr);
    ~CCurrentLoopPage() override;

    // The fields by their boxes' names (each its register's, as the table binds it).
    int32_t& m_nContinuousCurrent;
    int32_t& m_nCi;
    int32_t& m_nLimitCurrent;
    int32_t& m_nCp;

private:
    std::unique_ptr<Ui::CurrentLoopPage> m_ui;
};
