#pragma once
// The "Threshold setting" page of the Parameter Config dialog (template 143); its
// boxes and group are the register table's.
#include "params/LoopPage.h"

#include <cstdint>
#include <memory>

namespace Ui {
class ThresholdPage;
}

class CThresholdPage : public CLoopPage {
    Q_OBJECT
public:
    explicit CThresholdPage(IScreenLink& link, QWidget* parent = nullptr);
    ~CThresholdPage() override;

    // The fields by their boxes' names (each its register's, as the table binds it).
    int32_t& m_nI2tLimit;
    int32_t& m_nTempLimit;
    int32_t& m_nOverVoltageLimit;
    int32_t& m_nUnderVoltageLimit;

private:
    std::unique_ptr<Ui::ThresholdPage> m_ui;
};
