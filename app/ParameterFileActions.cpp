/*
 * Saves the drive's registers to a parameter file, and compares such a file with the drive so that
 * chosen differences can be written back. Both paths first pass Refused, then ask for a file and
 * read the drive through ReadDrive. Comparing and loading share CompareAndOffer, which hands the
 * rows ticked in its dialog to WriteConfirmed; that writes them and checks the values read back.
 * The progress window is shared state: while it exists a transfer counts as running, so each
 * transfer opens it first and destroys it before any result is shown.
 */
#include "app/ParameterFileActions.h"

#include "app/CompareDlg.h"
#include "app/ParameterFileTexts.h"
#include "app/RegisterTransfer.h"
#include "link/ScreenLink.h"
#include "params/ProgressDlg.h"
#include "params/RegisterMap.h"
#include "platform/core/FileDialog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TextBox.h"

#include <QString>

#ifndef ARDEL_VERSION
// Used when the build defines no version; saved files then name the program as "ardel-servo 0".
#define ARDEL_VERSION "0"
#endif

namespace {

QString Text(const char* text)
{
    return QString::fromUtf8(text);
}

// "1 register", "30 registers".
QString Registers(size_t n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" register") : QStringLiteral(" registers"));
}

// "1 of 1 register differs", "3 of 30 registers differ".
QString DifferCount(size_t differ, size_t of)
{
    // The noun follows the total and the verb the differing count, so 1 of 30 gives "1 of 30
    // registers differs".
    return QString::number(differ) + QStringLiteral(" of ") + Registers(of) +
           (differ == 1 ? QStringLiteral(" differs") : QStringLiteral(" differ"));
}

void Show(const QString& text)
{
    ShowMessageBox(text.toStdString(), {}, MB_OK | MB_ICONINFORMATION);
}

// What failed is shown with the warning icon, as the window's other failures
// (a record file that cannot be written, a port that cannot be opened) are.
void ShowFailure(const QString& text)
{
    ShowMessageBox(text.toStdString(), {}, MB_OK);
}

// The most faults of a refused file the box lists; a count stands for the rest.
constexpr size_t kShownFileFaults = 1000;

QString NameOf(int address)
{
    const char* name = RegisterNameOf(address);
    return QString::fromUtf8(name ? name : "") + QString(" (%1)").arg(address);
}

}  // namespace

CParameterFileActions::CParameterFileActions(CDialog& owner, IScreenLink& link, CProgressDlg& progress,
                                             std::function<LineInfo()> line)
    : m_owner(owner), m_link(link), m_progress(progress), m_line(std::move(line))
{
}

bool CParameterFileActions::Available() const
{
    return m_link.LinkUp();
}

// True means the caller must stop; the user has already been told why. An existing progress window
// is the sign that another transfer is running.
bool CParameterFileActions::Refused()
{
    if (!m_link.LinkUp()) {
        Show(Text(kNoLinkText));
        return true;
    }
    if (m_progress.IsWindowCreated()) {
        Show(Text(kBusyText));
        return true;
    }
    return false;
}

// Reads the addresses in order, so values[i] belongs to addresses[i]. On false the failure has
// already been shown, and callers just return without using the values.
bool CParameterFileActions::ReadDrive(const std::vector<int>& addresses, std::vector<int>& values)
{
    m_progress.Open();
    m_progress.SetCaptionLine(Text(kReadingCaption));
    CRegisterTransfer transfer(m_link, m_progress, &m_owner);
    const bool ok = transfer.Read(addresses, values);
    m_progress.DestroyWindow();
    if (!ok)
        ShowFailure(Text(kReadFailedText));
    return ok;
}

void CParameterFileActions::SaveParameters()
{
    if (Refused())
        return;
    const std::string path =
        ShowFileDialog(FileDialogMode::Save, kSaveParametersCaption, kParameterFileFilter, kSuggestedFileName);
    if (path.empty())
        return;
    ParameterFile file;
    file.set = ParameterSet::Screens;
    file.date = ParameterFileDate();
    file.program = std::string("ardel-servo ") + ARDEL_VERSION;
    // The line callback may be empty; port and baud then keep the file's defaults.
    if (m_line) {
        const LineInfo line = m_line();
        file.port = line.port;
        file.baud = line.baud;
    }
    // The file dialog asked before an existing file is replaced. A folder
    // that cannot be written is refused before the drive is read.
    std::string error;
    if (!CanSaveParameterFile(path, true, error)) {
        ShowFailure(QString::fromStdString(error));
        return;
    }
    const std::vector<int> addresses = AddressesOf(file.set);
    std::vector<int> values;
    if (!ReadDrive(addresses, values))
        return;
    // Registers are kept as signed 16-bit numbers: a value read as 65535 is stored as -1.
    for (size_t i = 0; i < addresses.size(); ++i)
        file.registers.push_back({addresses[i], static_cast<int16_t>(values[i])});
    if (!SaveParameterFile(path, file, true, error)) {
        ShowFailure(QString::fromStdString(error));
        return;
    }
    // The path is filled in last, so a percent sign in it cannot be taken for a placeholder.
    Show(Text(kSavedText).arg(Registers(file.registers.size())).arg(QString::fromStdString(path)));
}

void CParameterFileActions::CompareWithFile()
{
    CompareAndOffer(kCompareCaption, false);
}

void CParameterFileActions::LoadParameters()
{
    CompareAndOffer(kLoadParametersCaption, true);
}

// Comparing and loading differ only in the caption and in whether the rows start ticked; either
// can end in a write.
void CParameterFileActions::CompareAndOffer(const char* caption, bool startChecked)
{
    if (Refused())
        return;
    const std::string path = ShowFileDialog(FileDialogMode::Open, caption, kParameterFileFilter);
    if (path.empty())
        return;
    ParameterFile file;
    std::vector<std::string> errors;
    if (!LoadParameterFile(path, file, errors)) {
        // In a box that scrolls: a hostile file can have faults by the hundred thousand.
        std::string text = Text(kBadFileText).arg(QString::fromStdString(path)).toStdString();
        for (const std::string& e : FirstFaults(errors, kShownFileFaults))
            text += "\n" + e;
        ShowTextBox(text, caption);
        return;
    }
    // Only the entries WritableEntries returns are read and compared, and the counts shown to the
    // user refer to these.
    const std::vector<ParameterEntry> entries = WritableEntries(file);
    std::vector<int> addresses, values;
    for (const ParameterEntry& e : entries)
        addresses.push_back(e.address);
    if (!ReadDrive(addresses, values))
        return;
    std::vector<CompareRow> rows;
    // The drive's value is narrowed before comparing, so 65535 from the drive equals -1 in the
    // file and gives no row.
    for (size_t i = 0; i < entries.size(); ++i)
        if (static_cast<int16_t>(values[i]) != entries[i].value)
            rows.push_back({entries[i].address, entries[i].value, static_cast<int16_t>(values[i])});
    const QString name = QString::fromStdString(path);
    if (rows.empty()) {
        Show(Text(kNoDifferenceText).arg(name).arg(entries.size()));
        return;
    }
    CCompareDlg dlg(&m_owner);
    dlg.SetRows(Text(kSummaryText).arg(DifferCount(rows.size(), entries.size())).arg(name), rows, startChecked);
    // OK with no row ticked ends like Cancel: nothing is sent.
    if (dlg.DoModal() != IDOK || dlg.CheckedRows().empty())
        return;
    WriteConfirmed(dlg.CheckedRows());
}

void CParameterFileActions::WriteConfirmed(const std::vector<CompareRow>& rows)
{
    // Asked again because the compare dialog may have stood open for long; the link can have
    // dropped or another transfer begun since the first check.
    if (Refused())
        return;
    std::vector<std::pair<int, int>> writes;
    for (const CompareRow& r : rows)
        writes.emplace_back(r.address, r.fileValue);
    m_progress.Open();
    m_progress.SetCaptionLine(Text(kWritingCaption));
    std::vector<int> readBack;
    bool ok = false;
    {
        // The block ends the transfer's life before the progress window it was given is destroyed.
        CRegisterTransfer transfer(m_link, m_progress, &m_owner);
        ok = transfer.Write(writes, readBack);
    }
    m_progress.DestroyWindow();
    // Nothing is rolled back here, and the values read back are not examined, so the message sends
    // the user to check the drive.
    if (!ok) {
        ShowFailure(Text(kWriteFailedText));
        return;
    }
    QString notHeld;
    int count = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
        // Narrowed like the values of a compare: -5 written and 65531 read back counts as held.
        const int reads = static_cast<int16_t>(readBack[i]);
        if (reads != writes[i].second) {
            ++count;
            notHeld +=
                "\n" + NameOf(writes[i].first) + QString(": wrote %1, reads %2").arg(writes[i].second).arg(reads);
        }
    }
    // The list is appended after the placeholders are filled, so register names in it are never
    // treated as format text.
    if (count == 0)
        Show(Text(kAllHeldText).arg(Registers(writes.size())));
    else
        Show(Text(kNotHeldText).arg(Registers(writes.size())).arg(count) + notHeld);
}
