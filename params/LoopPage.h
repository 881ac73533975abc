#pragma once
// What the four pages of the Parameter Config dialog share: one signed 32-bit
// field per box, each bound to its register, the boxes and the group being
// the register table's for the page's screen; filled from the register image
// when the page's window is created, refreshed on every value notice, and
// read back (checked first) for a download of the page's group. A field holds
// a value only once the drive sent it (or the box was written from): until
// then its box stays empty, so that a download cannot send a value nobody saw.
#include "link/RegisterTable.h"
#include "link/ScreenLink.h"
#include "platform/qt/Dialog.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CLoopPage : public CDialog {
    Q_OBJECT
public:
    // A field, its box, the box's label and its register, in the page's box order.
    struct Field {
        int32_t* value;
        int boxId;
        const char* label;
        int address;
    };

    CLoopPage(IScreenLink& link, RegisterScreen screen, RegisterGroup group, QWidget* parent);

    // The page's register group, in queueing order.
    std::span<const int> Group() const { return m_group; }
    // The fields in box order (the order the boxes are read).
    std::span<const Field> Fields() const { return m_fields; }

    LRESULT OnRegValue(int address, int32_t value);
    // A write of `address` the drive confirmed: its field and box take the
    // value; the other boxes keep what is typed in them.
    void FollowWrite(int address, int32_t value);
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // Copies the fields into their boxes.
    void FieldsToBoxes();
    // Checks every box; when all hold a register value, stores them in the
    // fields and returns an empty text; otherwise changes nothing and returns
    // the message naming the bad boxes in the page's tab order.
    std::string BoxesToFields();
    // The value of the field of `address` (0 when the page has none).
    int32_t FieldOf(int address) const;
    // The field of `address` holds a value (its box is not left empty).
    bool Holds(int address) const;

protected:
    // The field of `address`, for a page that names it; the page must have it.
    int32_t& FieldRef(int address);

    bool OnInitDialog() override;
    // Embedded in the tab control: a plain child, no frame of its own.
    void MakeChildPage();
    // A page never ends on its own: Escape, Enter and a close go to the
    // dialog that holds it, so that no page is left hidden while its dialog
    // stays open (its boxes would still be read by a download).
    void keyPressEvent(QKeyEvent* e) override;
    void OnCancel() override;
    void OnClose() override;
    void OnOK() override;

    IScreenLink& m_link;

private:
    QDialog* Holder() const;

    const std::span<const int> m_group;
    std::vector<int32_t> m_nValue;  // by field index, zero until read
    std::vector<bool> m_bHeld;      // by field index
    std::vector<Field> m_fields;
};
