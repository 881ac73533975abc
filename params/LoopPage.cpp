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
    for (const Field& f : Fields())
        *f.value = m_link.RegisterImage(f.address);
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
    for (const Field& f : Fields()) {
        if (f.address == address)
            *f.value = value;
    }
    FieldsToBoxes();
    return 0;
}

void CLoopPage::FieldsToBoxes()
{
    for (const Field& f : Fields())
        SetDlgItemText(f.boxId, QString::number(*f.value));
}

std::string CLoopPage::BoxesToFields()
{
    std::vector<BoxText> boxes;
    for (const Field& f : Fields())
        boxes.push_back({f.label, GetDlgItemText(f.boxId).toStdString()});
    std::string message = BadBoxesMessage(boxes);
    if (!message.empty())
        return message;
    for (const Field& f : Fields())
        *f.value = *ParseRegisterText(GetDlgItemText(f.boxId).toStdString());
    return {};
}

int32_t CLoopPage::FieldOf(int address) const
{
    for (const Field& f : Fields())
        if (f.address == address)
            return *f.value;
    return 0;
}
