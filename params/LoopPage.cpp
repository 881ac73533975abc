/*
 * Keeps a value and a held flag for each register box of a screen and moves values between the
 * link, these fields and the boxes' text. Values come in from the link's image when the dialog
 * opens, then from register messages and followed writes; BoxesToFields takes the typed text back.
 * A box without a held value stays blank, so an unknown register is not mistaken for 0. Inside
 * another dialog, the page hands keys, OK, Cancel and close to that dialog.
 */
#include "params/LoopPage.h"

#include <stdexcept>

#include "params/RegisterText.h"
#include "params/TabOrder.h"

#include <QKeyEvent>

#include <algorithm>
#include <vector>

CLoopPage::CLoopPage(IScreenLink& link, RegisterScreen screen, RegisterGroup group, QWidget* parent)
    : CDialog(parent), m_link(link), m_group(GroupRegisters(group))
{
    const std::span<const ScreenBox> boxes = BoxesOn(screen);
    // Sized once, before the loop: the fields keep pointers into this vector, and FieldRef hands
    // out references to it, so a later resize would leave them dangling.
    m_nValue.assign(boxes.size(), 0);
    m_bHeld.assign(boxes.size(), false);
    for (size_t i = 0; i < boxes.size(); ++i)
        m_fields.push_back({&m_nValue[i], boxes[i].boxId, boxes[i].label, boxes[i].address});
}

void CLoopPage::MakeChildPage()
{
    setWindowFlags(Qt::Widget);
}

// Null when the page is its own window or its top-level window is no QDialog; callers then fall
// back to CDialog's behaviour.
QDialog* CLoopPage::Holder() const
{
    if (isWindow())
        return nullptr;
    return qobject_cast<QDialog*>(window());
}

void CLoopPage::keyPressEvent(QKeyEvent* e)
{
    if (Holder()) {
        e->ignore();  // on to the parents, up to the dialog
        return;
    }
    CDialog::keyPressEvent(e);
}

void CLoopPage::OnCancel()
{
    if (QDialog* holder = Holder())
        holder->reject();
    else
        CDialog::OnCancel();
}

void CLoopPage::OnClose()
{
    if (QDialog* holder = Holder())
        holder->close();
    else
        CDialog::OnClose();
}

void CLoopPage::OnOK()
{
    if (QDialog* holder = Holder())
        holder->accept();
    else
        CDialog::OnOK();
}

bool CLoopPage::OnInitDialog()
{
    const auto fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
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

// Refreshes every box from its field, so typed text not yet taken by BoxesToFields is replaced;
// FollowWrite touches only the boxes of its address.
LRESULT CLoopPage::OnRegValue(int address, int32_t value)
{
    const auto fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].address == address) {
            *fields[i].value = value;
            m_bHeld[i] = true;
        }
    }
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
        // Before the window exists only the field changes; OnInitDialog fills the boxes later.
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
    const auto fields = Fields();
    std::vector<int> ids;
    for (const Field& f : fields)
        ids.push_back(f.boxId);
    std::vector<BoxText> boxes;
    // Tab order, not table order, decides the sequence in which boxes are checked.
    for (int id : InTabOrder(*this, ids)) {
        const auto f = std::find_if(fields.begin(), fields.end(), [id](const Field& x) { return x.boxId == id; });
        boxes.push_back({f->label, GetDlgItemText(id).toStdString()});
    }
    std::string message = BadBoxesMessage(boxes);
    if (!message.empty())
        return message;
    // Runs only once no box was reported bad, so the unchecked dereference relies on
    // BadBoxesMessage and ParseRegisterText agreeing; a rejected entry leaves all fields
    // unchanged.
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

// Gives 0 for an address without a box and for a value not yet held; Holds tells these from a real
// 0.
int32_t CLoopPage::FieldOf(int address) const
{
    for (const Field& f : Fields())
        if (f.address == address)
            return *f.value;
    return 0;
}

int32_t& CLoopPage::FieldRef(int address)
{
    for (const Field& f : m_fields)
        if (f.address == address)
            return *f.value;
    throw std::logic_error("no box for register " + std::to_string(address) + " on this page");
}
