/*
 * Declares the four current loop fields and the table through which CLoopPage reaches them.
 */
#pragma once
// The "Current Loop" page of the Parameter Config dialog (template 142).
#include "params/LoopPage.h"

#include <array>
#include <memory>

namespace Ui {
class CurrentLoopPage;
}

class CCurrentLoopPage : public CLoopPage {
    Q_OBJECT
public:
    explicit CCurrentLoopPage(IScreenLink& link, QWidget* parent = nullptr);
    ~CCurrentLoopPage() override;

    std::span<const int> Group() const override;
    std::span<const Field> Fields() const override { return m_fields; }

    int32_t m_nContinuousCurrent = 0;
    int32_t m_nCi = 0;
    int32_t m_nLimitCurrent = 0;
    int32_t m_nCp = 0;

private:
    std::unique_ptr<Ui::CurrentLoopPage> m_ui;
    // An entry's index here is also its index in the base's held flags, so the table may not
    // outgrow kMaxFields.
    const std::array<Field, 4> m_fields;
};
