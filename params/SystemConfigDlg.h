#pragma once
// "System Config" (template 137): encoder lines, electronic gear, control
// mode with input and signal form, servo control and filters, analog input
// offset and weighting; registers 10, 70, 71, 6, 7, 8, 49, 50. The packing
// rules are in SystemConfigPacking.
#include "link/ScreenLink.h"
#include "params/SystemConfigPacking.h"
#include "platform/qt/Dialog.h"

#include <array>
#include <cstdint>
#include <memory>

class QComboBox;

namespace Ui {
class SystemConfigDlg;
}

class CSystemConfigDlg : public CDialog {
    Q_OBJECT
public:
    explicit CSystemConfigDlg(IScreenLink& link, QWidget* parent = nullptr);
    ~CSystemConfigDlg() override;

    void OnModeClicked(ControlMode mode);
    void OnInputClicked(int input);
    void OnUpload();
    // Checks every box and the packed words first: nothing is written unless
    // each register has a value the drive sent or the person chose.
    void OnDownload();
    LRESULT OnRegValue(int address, int32_t value);
    LRESULT OnMessage(uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // The radios and check boxes as they stand, and setting them (SetState
    // leaves the two servo control radios alone).
    SystemConfigState State() const;
    void SetState(const SystemConfigState& s);
    void SetInputLabels(ControlMode mode);
    void SetSignalSet(SignalSet set);

    QComboBox* m_cbMotor = nullptr;
    int32_t m_nLine = 0;
    int32_t m_nGearDen = 0;
    int32_t m_nGearNum = 0;
    // Each of the three holds a value from the drive or from a download;
    // until then its box stays empty.
    bool m_bLineHeld = false;
    bool m_bGearDenHeld = false;
    bool m_bGearNumHeld = false;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void FieldsToBoxes();
    // The boxes of the registers the image knows, as the drive sent them.
    void BoxesFromImage();
    // The radios and check boxes of registers 6, 7 and 8 the image knows.
    void PackedWordsFromImage();
    void ShowPackedWord(int address, int32_t value);
    PackedWordOrigin& Origin(PackedWord word) { return m_origin[static_cast<size_t>(word)]; }
    void Check(int id, bool checked);
    bool IsChecked(int id) const;
    void ShowItem(int id, bool shown);

    IScreenLink& m_link;
    std::unique_ptr<Ui::SystemConfigDlg> m_ui;
    // Registers 6, 7, 8 during this opening.
    std::array<PackedWordOrigin, 3> m_origin;
};
