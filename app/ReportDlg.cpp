/*
 * Builds the report form in code and turns its fields into one ReportRequest. Save fills a local
 * request step by step: the typed fields, then the reference file, then the target path. Any step
 * that fails or is cancelled returns early, so the dialog stays open and the stored request is
 * untouched. Once the last check passes, the request is moved into m_request and the dialog ends
 * with IDOK, after which the owner may read it.
 */
#include "app/ReportDlg.h"

#include "app/AppTexts.h"
#include "app/ParameterFileTexts.h"
#include "app/ReportDlgIds.h"
#include "params/WholeFileSave.h"
#include "platform/core/FileDialog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TextBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

using namespace ReportIds;

namespace {

// The most faults of a refused reference file the box lists; a count stands for the rest.
constexpr size_t kShownFileFaults = 1000;

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

// Controls are found by their id, as in the dialogs made from a template.
template <class W>
W* Control(W* widget, const char* name, int id)
{
    // Returns the widget it was given, so that creating, tagging and storing a control fit in one
    // expression.
    widget->setObjectName(QString::fromLatin1(name));
    widget->setProperty("controlId", id);
    return widget;
}

}  // namespace

CReportDlg::CReportDlg(QWidget* parent) : CDialog(parent)
{
    setObjectName("ReportDlg");
    setWindowTitle(Text(kReportTitle));

    m_pNotes = Control(new QPlainTextEdit(this), "notesEdit", kNotes);
    // Tab moves on to the next field instead of putting a tab character into the note.
    m_pNotes->setTabChangesFocus(true);
    m_pNotes->setMinimumSize(360, 100);
    m_pEngineer = Control(new QLineEdit(this), "engineerEdit", kEngineer);
    m_pReference = Control(new QLineEdit(this), "referenceEdit", kReference);
    auto* browse = Control(new QPushButton(Text(kReportBrowse), this), "browseButton", kBrowse);
    // Push buttons in a dialog are auto-default, so this one would take over Enter from Save
    // whenever it had the focus.
    browse->setAutoDefault(false);
    m_pPdf = Control(new QRadioButton(Text(kReportPdf), this), "pdfRadio", kFormatPdf);
    m_pJson = Control(new QRadioButton(Text(kReportJson), this), "jsonRadio", kFormatJson);
    // Both radio buttons share a parent, so Qt keeps them exclusive. One has to start checked, or
    // neither format would be shown as chosen although OnOK would treat that as PDF.
    m_pPdf->setChecked(true);

    auto* reference = new QHBoxLayout;
    reference->addWidget(m_pReference, 1);
    reference->addWidget(browse);
    auto* format = new QHBoxLayout;
    format->addWidget(m_pPdf);
    format->addWidget(m_pJson);
    format->addStretch(1);

    auto* form = new QFormLayout;
    form->addRow(Text(kReportNotesLabel), m_pNotes);
    form->addRow(Text(kReportEngineerLabel), m_pEngineer);
    form->addRow(Text(kReportReferenceLabel), reference);
    form->addRow(Text(kReportFormatLabel), format);

    auto* buttons = new QDialogButtonBox(this);
    auto* save = Control(buttons->addButton(Text(kReportSave), QDialogButtonBox::AcceptRole), "saveButton", kSave);
    auto* cancel =
        Control(buttons->addButton(Text(kReportCancel), QDialogButtonBox::RejectRole), "cancelButton", kCancel);
    save->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CReportDlg::Browse()
{
    const std::string path = ShowFileDialog(FileDialogMode::Open, kReportReferenceCaption, kParameterFileFilter);
    if (!path.empty())
        m_pReference->setText(QString::fromStdString(path));
}

// Save's handler. The order matters: a bad reference file is reported before the user is asked for
// a target.
void CReportDlg::OnOK()
{
    ReportRequest request;
    request.note = m_pNotes->toPlainText().toStdString();
    request.engineer = m_pEngineer->text().trimmed().toStdString();
    request.json = m_pJson->isChecked();
    request.referencePath = m_pReference->text().trimmed().toStdString();
    // A field that is blank after trimming means no reference: request.reference stays empty and
    // the report is made without a comparison.
    if (!request.referencePath.empty()) {
        ParameterFile file;
        std::vector<std::string> errors;
        if (!LoadParameterFile(request.referencePath, file, errors)) {
            std::string text =
                Text(kReportBadReferenceText).arg(QString::fromStdString(request.referencePath)).toStdString();
            for (const std::string& e : FirstFaults(errors, kShownFileFaults))
                text += "\n" + e;
            ShowTextBox(text, kReportTitle);
            return;
        }
        // The contents just checked travel with the request, so the comparison after the drive was
        // read uses them.
        request.reference = std::move(file);
    }
    // A cancelled file dialog leaves the dialog open with what was typed.
    request.path =
        ShowFileDialog(FileDialogMode::Save, kReportSaveCaption, request.json ? kReportJsonFilter : kReportPdfFilter,
                       request.json ? kReportJsonName : kReportPdfName);
    if (request.path.empty())
        return;
    // The file dialog asked before an existing file is replaced; a folder
    // that cannot be written is refused before the drive is read.
    std::string error;
    if (!CanSaveFileWhole(request.path, true, error)) {
        ShowMessageBox(Text(kReportNotSavedText).arg(QString::fromStdString(error)).toStdString());
        return;
    }
    // The one place that sets m_request, so a refused attempt cannot leave half a request behind.
    m_request = std::move(request);
    EndDialog(IDOK);
}
