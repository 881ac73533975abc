#pragma once
// The commissioning report's dialog: a note, the engineer's name, an
// optional reference parameter file and the format. "Save..." reads and
// checks the reference file, then asks where the report goes; only then does
// the dialog end with IDOK, and its owner reads the drive. Nothing here talks
// to the drive.
#include "params/ParameterFile.h"
#include "platform/qt/Dialog.h"

#include <optional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// What the dialog gathered once it ended with IDOK.
struct ReportRequest {
    std::string note;
    std::string engineer;
    std::string referencePath;               // "" when none was given
    std::optional<ParameterFile> reference;  // read and checked whole
    bool json = false;                       // else PDF
    std::string path;                        // where the report is saved
};

class CReportDlg : public CDialog {
    Q_OBJECT
public:
    explicit CReportDlg(QWidget* parent = nullptr);

    const ReportRequest& Request() const { return m_request; }

protected:
    void OnOK() override;

private:
    void Browse();

    QPlainTextEdit* m_pNotes = nullptr;
    QLineEdit* m_pEngineer = nullptr;
    QLineEdit* m_pReference = nullptr;
    QRadioButton* m_pPdf = nullptr;
    QRadioButton* m_pJson = nullptr;
    ReportRequest m_request;
};
