/*
 * Declares a loop page whose field table holds pointers to its own public integers, so the table
 * returned by Fields() is usable only while the page lives.
 */
#pragma once
// The "Pos Loop" page of the Parameter Config dialog (template 140).
#include "params/LoopPage.h"

#include <array>
#include <memory>

namespace Ui {
class PosLoopPage;
}

class CPosLoopPage : public CLoopPage {
    Q_OBJECT
public:
    explicit CPosLoopPage(IScreenLink& link, QWidget* parent = nullptr);
    ~CPosLoopPage() override;

    std::span<const int> Group() const override;
    std::span<const Field> Fields() const override { return m_fields; }

    int32_t m_nPp = 0;
    int32_t m_nPosFilter = 0;
    int32_t m_nPf = 0;
    int32_t m_nPosError = 0;
    int32_t m_nPd = 0;

private:
    std::unique_ptr<Ui::PosLoopPage> m_ui;
    const std::array<Field, 5> m_fields;
};
