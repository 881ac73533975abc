/*
 * Declares a page holding four limits as plain integers, with a field table that points at them.
 * Group() and Fields() override the base's hooks, handing it the registers and the table.
 */
#pragma once
// The "Threshold setting" page of the Parameter Config dialog (template 143).
#include "params/LoopPage.h"

#include <array>
#include <memory>

namespace Ui {
class ThresholdPage;
}

class CThresholdPage : public CLoopPage {
    Q_OBJECT
public:
    explicit CThresholdPage(IScreenLink& link, QWidget* parent = nullptr);
    ~CThresholdPage() override;

    std::span<const int> Group() const override;
    // The span views m_fields, so it must not outlive the page.
    std::span<const Field> Fields() const override { return m_fields; }

    int32_t m_nI2tLimit = 0;
    int32_t m_nTempLimit = 0;
    int32_t m_nOverVoltageLimit = 0;
    int32_t m_nUnderVoltageLimit = 0;

private:
    std::unique_ptr<Ui::ThresholdPage> m_ui;
    const std::array<Field, 4> m_fields;
};
