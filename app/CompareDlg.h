#pragma once
// The registers in which the drive differs from a parameter file: name,
// address, file value and drive value, one row each with a check box. Nothing
// is written here: "Write checked to drive" ends the dialog with IDOK and the
// caller writes the checked rows.
#include "platform/qt/Dialog.h"

#include <memory>
#include <vector>

namespace Ui {
class CompareDlg;
}

struct CompareRow {
    int address = 0;
    int fileValue = 0;
    int driveValue = 0;

    bool operator==(const CompareRow&) const = default;
};

class CCompareDlg : public CDialog {
    Q_OBJECT
public:
    explicit CCompareDlg(QWidget* parent = nullptr);
    ~CCompareDlg() override;

    // Before DoModal: what the table shows and whether its rows start checked.
    void SetRows(const QString& summary, std::vector<CompareRow> rows, bool checked);
    // After DoModal returned IDOK: the rows the user left checked.
    const std::vector<CompareRow>& CheckedRows() const { return m_checked; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void SetAllChecked(bool checked);
    void UpdateWriteButton();

    std::unique_ptr<Ui::CompareDlg> m_ui;
    QString m_strSummary;
    std::vector<CompareRow> m_rows;
    std::vector<CompareRow> m_checked;
    bool m_bStartChecked = false;
};
