/*
 * Moves values between a page's fields, its boxes and the link, working only through the table
 * that Fields() returns. Values come in from the register image, from notices or from confirmed
 * writes, and each marks its field as held. BoxesToFields goes the other way, before a download.
 */
#include "params/LoopPage.h"

#include "params/RegisterText.h"

#include <vector>

CLoopPage::CLoopPage(IScreenLink& link, QWidget* parent) : CDialog(parent), m_link(link) {}

void CLoopPage::MakeChildPage()
{
    setWindowFlags(Qt::Widget);
}

bool CLoopPage::OnInitDialog()
{
    const auto fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        // A register not known yet leaves its flag false, and FieldsToBoxes then shows an empty
        // box instead of the field's initial 0.
        m_bHeld[i] = m_link.RegisterKnown(fields[i].address);
        if (m_bHeld[i])
            *fields[i].value = m_link.RegisterImage(fields[i].address);
    }
    FieldsToBoxes();
    return true;
}

LRESULT CLoopPage::OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_REG_VALUE)
        return OnRegValue(static_cast<int>(wParam), static_cast<int32_t>(lParam));
    return 0;
}

LRESULT CLoopPage::OnRegValue(int address, int32_t value)
{
    const auto fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].address == address) {
            *fields[i].value = value;
            m_bHeld[i] = true;
        }
    }
    // This rewrites every box of the page, so text typed but not stored is replaced; FollowWrite
    // touches only the matching box.
    FieldsToBoxes();
    return 0;
}

void CLoopPage::FollowWrite(int address, int32_t value)
{
    const auto fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].address != address)
            continue;
        *fields[i].value = value;
        m_bHeld[i] = true;
        if (IsWindowCreated())
            SetDlgItemText(fields[i].boxId, QString::number(value));
    }
}

void CLoopPage::FieldsToBoxes()
{
    const auto fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        SetDlgItemText(fields[i].boxId, m_bHeld[i] ? QString::number(*fields[i].value) : QString());
}

std::string CLoopPage::BoxesToFields()
{
    std::vector<BoxText> boxes;
    for (const Field& f : Fields())
        boxes.push_back({f.label, GetDlgItemText(f.boxId).toStdString()});
    std::string message = BadBoxesMessage(boxes);
    // Nothing is stored until all boxes have passed, so one bad box leaves every field as it was.
    // The unchecked dereference below depends on this.
    if (!message.empty())
        return message;
    const auto fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        *fields[i].value = *ParseRegisterText(GetDlgItemText(fields[i].boxId).toStdString());
        m_bHeld[i] = true;
    }
    return {};
}

bool CLoopPage::Holds(int address) const
{
    const auto fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].address == address)
            return m_bHeld[i];
    return false;
}

int32_t CLoopPage::FieldOf(int address) const
{
    for (const Field& f : Fields())
        if (f.address == address)
            return *f.value;
    // 0 can also be a real value; Holds tells whether a field has one.
    return 0;
}
