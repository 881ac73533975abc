// The main window's parameter-file commands on a simulated drive: the menu
// items, saving, comparing and loading through the compare dialog, and that
// nothing reaches the drive before the user confirms or from a bad file.
#include "app/CompareDlg.h"
#include "app/CompareDlgIds.h"
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "params/ParameterFile.h"
#include "params/RegisterMap.h"
#include "platform/core/FileDialog.h"
#include "platform/core/MessageBox.h"
#include "platform/core/TextBox.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include "GuiTestSupport.h"
#include "SimWindow.h"
#include "unit/params/FifoFeeder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

using guitest::ActWhen;
using guitest::FindVisibleWindow;

namespace {

// Fixture that runs the real main window against the simulated drive and takes over the two
// dialogs a test cannot click through. The file dialog answers with m_strChosen, and both it and
// the scrolling text box are recorded instead of shown. A test sets the path, triggers a menu item
// through Item() and then reads the recorded boxes, the drive's registers and the request count.
class ParameterFileActionsTest : public ::testing::Test, protected guitest::SimWindow {
protected:
    // Requests the file actions made: the run status reads the window makes
    // once a second on its own are not theirs.
    uint64_t DriveRequests() const { return m_drive.RequestCount() - m_drive.StatusReadCount(); }
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    void SetUp() override
    {
        // A writable array rather than a pointer to a literal, because mkdtemp() replaces the X's
        // in place with the name it made.
        char dir[] = "/tmp/ardel-gui-files-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        // The handler reads m_strChosen at the moment of the call, so a test can change the answer
        // between two commands. The handler it replaces is kept for TearDown().
        m_previousFiles = SetFileDialogHandler(
            [this](FileDialogMode mode, const std::string& caption, const std::string&, const std::string&) {
                m_dialogs.push_back({mode, caption});
                return m_strChosen;
            });
        // A lost link would open Port Config and hold the test: fail instead.
        QObject::connect(&m_watchdog, &QTimer::timeout, [] {
            if (CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>()) {
                ADD_FAILURE() << "Port Config opened: the link was lost";
                dlg->EndDialog(IDOK);
            }
        });
        // Polled on a timer because the check has to run while a dialog is holding the test body.
        m_watchdog.start(50);
        // Records the text and returns at once, so a list of faults never waits for someone to
        // close it.
        m_previousTextBox = SetTextBoxHandler([this](const std::string& text, const std::string& caption) {
            m_textBoxes.push_back({text, caption});
        });
    }

    void TearDown() override
    {
        // Both handlers capture this fixture, so they have to be taken out before it is destroyed
        // or a later dialog would call into a dead object.
        SetFileDialogHandler(m_previousFiles);
        SetTextBoxHandler(m_previousTextBox);
        CloseWindow();
        std::string rm = "rm -rf " + m_dir;
        // Takes the whole folder, including whatever files and pipes a test left in it; a nonzero
        // status from the shell fails the test.
        ASSERT_EQ(std::system(rm.c_str()), 0);
    }

    // Finds a system menu entry by its whole text, trailing dots included. A miss is recorded as a
    // failure and gives null, which the callers use unchecked, so a renamed item has to be renamed
    // here too.
    QAction* Item(const char* text) const
    {
        for (QAction* a : m_dlg->SystemMenu()->actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        ADD_FAILURE() << "no menu item " << text;
        return nullptr;
    }

    // Lets the menu decide which items it enables, as it does when shown.
    void ShowMenuState() { emit m_dlg->SystemMenu()->aboutToShow(); }

    // One line of the compare table copied out as plain values, so that a test can check it after
    // the dialog and its table items are gone.
    struct TableRow {
        QString name;
        QString address;
        QString file;
        QString drive;
        bool checked;
    };
    // Reads the rows from top to bottom in the order the dialog shows them. The check box belongs
    // to the name cell. If the table is not found the result is empty, and the row count asserted
    // by the caller fails.
    static std::vector<TableRow> Rows(CCompareDlg* dlg)
    {
        auto* table = qobject_cast<QTableWidget*>(dlg->GetDlgItem(CompareIds::kTable));
        std::vector<TableRow> rows;
        for (int r = 0; table && r < table->rowCount(); ++r)
            rows.push_back(
                {table->item(r, CompareIds::kColumnName)->text(), table->item(r, CompareIds::kColumnAddress)->text(),
                 table->item(r, CompareIds::kColumnFile)->text(), table->item(r, CompareIds::kColumnDrive)->text(),
                 table->item(r, CompareIds::kColumnName)->checkState() == Qt::Checked});
        return rows;
    }

    // Saves through the menu and leaves m_strChosen on the new file, so a compare or load that
    // follows opens that same file without setting it again. The save also adds one entry to
    // m_dialogs and, when it worked, one message to m_boxes.
    std::string SaveDriveFile()
    {
        const std::string path = m_dir + "/drive.json";
        m_strChosen = path;
        Item("Save parameters...")->trigger();
        return path;
    }

    std::string m_dir;
    // What the next file dialog returns; empty stands for a cancelled dialog.
    std::string m_strChosen;
    struct Asked {
        FileDialogMode mode;
        std::string caption;
    };
    std::vector<Asked> m_dialogs;
    FileDialogHandler m_previousFiles;
    struct Shown {
        std::string text;
        std::string caption;
    };
    std::vector<Shown> m_textBoxes;
    TextBoxHandler m_previousTextBox;
    QTimer m_watchdog;
};

TEST_F(ParameterFileActionsTest, MenuItemsStandAboveAboutAndNeedTheLink)
{
    OpenWindow();  // no port: the link stays down
    const auto actions = m_dlg->SystemMenu()->actions();
    QStringList texts;
    for (QAction* a : actions)
        texts << (a->isSeparator() ? QString("-") : a->text());
    // Fatal, as the slice below counts five entries back from the end. Only the tail is compared,
    // so entries further up may change freely.
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts.mid(texts.size() - 5),
              (QStringList{"Save parameters...", "Compare with file...", "Load parameters...", "-",
                           QString::fromUtf8("关于 ArdelStepMotor(&A)...")}));
    // The items get their enabled state when the menu is about to show, so the signal has to come
    // before the check.
    ShowMenuState();
    for (const char* item : {"Save parameters...", "Compare with file...", "Load parameters..."})
        EXPECT_FALSE(Item(item)->isEnabled()) << item;
}

TEST_F(ParameterFileActionsTest, SaveWritesWhatTheDriveHolds)
{
    OpenConnected(10000);
    ShowMenuState();
    EXPECT_TRUE(Item("Save parameters...")->isEnabled());
    // Set after connecting, so a file built from values read earlier would not match. The negative
    // value also shows that the sign survives the trip through the file.
    m_drive.SetRegister(kRegVelLimit, -1234);
    const std::string path = SaveDriveFile();
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].mode, FileDialogMode::Save);

    ParameterFile file;
    std::vector<std::string> errors;
    // The message after << is evaluated only when the load failed, so errors[0] is not touched
    // when the list is empty.
    ASSERT_TRUE(LoadParameterFile(path, file, errors)) << errors[0];
    // The loop below walks the entries of the file and could not notice a missing one; the count
    // closes that gap.
    ASSERT_EQ(file.registers.size(), ScreenWrittenRegisters().size());
    for (const ParameterEntry& e : file.registers)
        EXPECT_EQ(e.value, m_drive.Register(e.address)) << e.address;
    EXPECT_EQ(file.port, m_link->PreferredPorts()[0]);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    // The 30 is written out here and in the expected texts of other tests, so a change to the set
    // of registers the screens write has to be followed in each.
    EXPECT_EQ(m_boxes.Texts()[0], "Saved 30 registers to " + path + ".");
    // The main window is the target again and the progress window is gone.
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
}

// A save that fails says why with the warning icon of the window's other
// failures; one that worked with the information icon. A folder that cannot
// be written is refused before the drive is read.
TEST_F(ParameterFileActionsTest, AFailedSaveShowsTheWarningIcon)
{
    OpenConnected(10000);
    // One save: where it goes, whether the write is made to fail, the exact message expected, and
    // whether the drive should have been asked for its registers by then.
    struct Case {
        const char* what;
        std::string path;
        bool fileSizeLimit;  // as a full disk fails the write
        std::string text;
        bool driveRead;
    };
    // The folder in this path is never created, so the system's answer is ENOENT.
    const std::string missing = m_dir + "/missing/drive.json";
    const std::string full = m_dir + "/full.json";
    const std::string fine = m_dir + "/fine.json";
    const Case cases[] = {
        {"the disk is full", full, true, full + ": cannot be written (" + std::strerror(EFBIG) + ")", true},
        {"the folder is missing", missing, false, missing + ": cannot be written (" + std::strerror(ENOENT) + ")",
         false},
        {"saved", fine, false, "Saved 30 registers to " + fine + ".", true},
    };
    for (const Case& c : cases) {
        // Boxes and requests pile up over the cases, so each case is measured against the counts
        // taken just before it.
        const size_t boxes = m_boxes.Boxes().size();
        const uint64_t requests = DriveRequests();
        m_strChosen = c.path;
        rlimit was{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        void (*previous)(int) = SIG_DFL;
        if (c.fileSizeLimit) {
            // Passing the file size limit raises SIGXFSZ, which by default ends the process. With
            // the signal ignored the write fails with EFBIG instead, so this has to come before
            // the limit is lowered.
            previous = std::signal(SIGXFSZ, SIG_IGN);
            // A file of 30 registers is longer than 100 bytes, so the write cannot complete. Only
            // the soft limit drops; the hard limit stays, since an ordinary process could not
            // raise it again.
            const rlimit limit{100, was.rlim_max};
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        Item("Save parameters...")->trigger();
        if (c.fileSizeLimit) {
            // The limit holds for the whole process, so it is lifted straight after the save, and
            // before the signal gets its old handling back.
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
            std::signal(SIGXFSZ, previous);
        }
        const std::vector<guitest::RecordedBox> shown = m_boxes.Boxes();
        ASSERT_EQ(shown.size(), boxes + 1) << c.what;
        EXPECT_EQ(shown.back().text, c.text) << c.what;
        // rfind() with position 0 matches only at the start. "Saved 30 registers..." gives 0 and
        // counts as success; a failure text starts with the path, gives npos and counts as failed.
        const bool failed = c.text.rfind("Saved ", 0) != 0;
        EXPECT_EQ((shown.back().flags & MB_ICONINFORMATION) != 0, !failed) << c.what;
        // Checks both directions: the missing folder must leave the count as it was, the other two
        // cases must raise it.
        EXPECT_EQ(DriveRequests() != requests, c.driveRead) << c.what;
    }
}

TEST_F(ParameterFileActionsTest, CompareListsTheDifferenceAndWritesNothingUnconfirmed)
{
    OpenConnected(10000);
    const std::string path = SaveDriveFile();
    const int16_t saved = m_drive.Register(kRegVelLimit);
    const int16_t changed = static_cast<int16_t>(saved + 77);
    // Changed behind the file's back after the save, so exactly one register differs between the
    // two.
    m_drive.SetRegister(kRegVelLimit, changed);

    std::vector<TableRow> rows;
    // Starts as the opposite of what is expected, so the check below cannot pass on a value that
    // was never read.
    bool writeEnabled = true;
    QString summary;
    // Set up before the trigger, because the dialog is open while trigger() runs. The action
    // copies what the test needs and then clicks Close; the checks come after trigger() has
    // returned.
    ActWhen whenShown([] { return FindVisibleWindow<CCompareDlg>() != nullptr; },
                      [&] {
                          CCompareDlg* dlg = FindVisibleWindow<CCompareDlg>();
                          rows = Rows(dlg);
                          summary = dlg->GetDlgItemText(CompareIds::kSummary);
                          writeEnabled = dlg->GetDlgItem(CompareIds::kWrite)->isEnabled();
                          qobject_cast<QAbstractButton*>(dlg->GetDlgItem(CompareIds::kClose))->click();
                      });
    Item("Compare with file...")->trigger();
    ASSERT_TRUE(whenShown.Done());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Vel Limit");
    // Decimal, then hex padded to two digits: address 64 would read "64 (0x40)" and address 5 "5
    // (0x05)".
    EXPECT_EQ(rows[0].address, QString("%1 (0x%2)").arg(kRegVelLimit).arg(kRegVelLimit, 2, 16, QLatin1Char('0')));
    EXPECT_EQ(rows[0].file, QString::number(saved));
    EXPECT_EQ(rows[0].drive, QString::number(changed));
    EXPECT_FALSE(rows[0].checked);
    EXPECT_FALSE(writeEnabled);  // nothing checked: nothing to confirm
    EXPECT_TRUE(summary.startsWith("1 of 30 registers differs between the drive and ")) << summary.toStdString();
    EXPECT_EQ(m_dialogs.back().mode, FileDialogMode::Open);
    // The drive still has the changed value, not the one in the file.
    EXPECT_EQ(m_drive.Register(kRegVelLimit), changed);
}

TEST_F(ParameterFileActionsTest, LoadWritesTheConfirmedRowsAndReadsThemBack)
{
    OpenConnected(10000);
    const std::string path = SaveDriveFile();
    const int16_t savedLimit = m_drive.Register(kRegVelLimit);
    const int16_t savedPp = m_drive.Register(kRegPp);
    // Two registers are moved away from the file, so that one row can be confirmed and the other
    // declined in the same run.
    m_drive.SetRegister(kRegVelLimit, static_cast<int16_t>(savedLimit + 5));
    m_drive.SetRegister(kRegPp, static_cast<int16_t>(savedPp + 9));

    std::vector<TableRow> rows;
    ActWhen whenShown([] { return FindVisibleWindow<CCompareDlg>() != nullptr; },
                      [&] {
                          CCompareDlg* dlg = FindVisibleWindow<CCompareDlg>();
                          rows = Rows(dlg);
                          // Leave Pp as the drive has it: uncheck its row.
                          auto* table = qobject_cast<QTableWidget*>(dlg->GetDlgItem(CompareIds::kTable));
                          // Looked up by name, so the right row is unchecked whatever its
                          // position.
                          for (int r = 0; r < table->rowCount(); ++r)
                              if (table->item(r, CompareIds::kColumnName)->text() == "Pp")
                                  table->item(r, CompareIds::kColumnName)->setCheckState(Qt::Unchecked);
                          qobject_cast<QAbstractButton*>(dlg->GetDlgItem(CompareIds::kWrite))->click();
                      });
    Item("Load parameters...")->trigger();
    ASSERT_TRUE(whenShown.Done());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Pp");  // ascending address
    EXPECT_EQ(rows[1].name, "Vel Limit");
    // Loading offers each difference already checked, whereas comparing leaves its row unchecked.
    EXPECT_TRUE(rows[0].checked && rows[1].checked);
    EXPECT_EQ(m_drive.Register(kRegVelLimit), savedLimit);
    // The declined row keeps the drive's value: the write follows the check boxes, not the file.
    EXPECT_EQ(m_drive.Register(kRegPp), static_cast<int16_t>(savedPp + 9));
    ASSERT_FALSE(m_boxes.Texts().empty());
    // The save has already left a message of its own, so the last one is the one to look at.
    EXPECT_EQ(m_boxes.Texts().back(), "Wrote 1 register; the drive holds every one.");
    EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());
    EXPECT_FALSE(m_dlg->Progress().IsWindowCreated());
}

TEST_F(ParameterFileActionsTest, ABadFileIsRefusedBeforeAnythingIsSent)
{
    OpenConnected(10000);
    const std::string path = m_dir + "/bad.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded. It holds two separate faults: 99999 does not fit a 16-bit register,
    // whose largest signed value is 32767, and address 129 is outside the set the screens write.
    // Both have to be reported, so reading may not stop at the first.
    std::ofstream(path) << "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"screens\", \"registers\": "
                           "[{\"address\": 64, \"name\": \"Pp\", \"value\": 99999}, {\"address\": 129, \"name\": "
                           "\"Run status word\", \"value\": 1}]}";
    m_strChosen = path;
    const uint64_t requests = DriveRequests();
    Item("Load parameters...")->trigger();
    EXPECT_EQ(FindVisibleWindow<CCompareDlg>(), nullptr);
    // The window's own status reads are left out of this count, so a poll that falls in between
    // does not upset the comparison.
    EXPECT_EQ(DriveRequests(), requests);
    // The faults go to the box that scrolls, not to a message box.
    EXPECT_TRUE(m_boxes.Texts().empty());
    ASSERT_EQ(m_textBoxes.size(), 1u);
    EXPECT_EQ(m_textBoxes[0].caption, "Load parameters");
    const std::string text = m_textBoxes[0].text;
    EXPECT_EQ(text.rfind(path + " cannot be used; nothing was written to the drive:", 0), 0u) << text;
    EXPECT_NE(text.find("registers[0] (address 64).value: 99999"), std::string::npos) << text;
    EXPECT_NE(text.find("register 129 is not one the screens write"), std::string::npos) << text;

    // A cancelled file dialog does nothing at all.
    m_strChosen.clear();
    Item("Compare with file...")->trigger();
    // Still the one box from the refused load above.
    EXPECT_EQ(m_textBoxes.size(), 1u);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(DriveRequests(), requests);
}

// A file is the document alone, read from a regular file: a second document
// behind a NUL byte, or a named pipe (whose open() waits for a writer and
// would hold the window), is refused before the drive is asked anything.
TEST_F(ParameterFileActionsTest, OnlyARegularFileOfOneDocumentIsUsed)
{
    OpenConnected(10000);
    const std::string saved = SaveDriveFile();
    std::stringstream text;
    text << std::ifstream(saved).rdbuf();
    const std::string document = text.str();
    // A valid document whose velocity limit is one off from the drive's, so that the bytes behind
    // the NUL are a usable file in themselves and not just noise.
    ParameterFile other;
    other.registers.push_back({kRegVelLimit, static_cast<int16_t>(m_drive.Register(kRegVelLimit) + 1)});
    struct Case {
        const char* what;
        std::string name;
        bool fifo;
        std::string contents;
        std::string reason;
    };
    const Case cases[] = {
        {"a second document behind a NUL byte", "two.json", false,
         document + std::string(1, '\0') + FormatParameterFile(other),
         "line " + std::to_string(std::count(document.begin(), document.end(), '\n') + 1) +
             ", column 1: bytes after the end of the document at offset " + std::to_string(document.size())},
        {"a named pipe", "pipe.json", true, document, "not a regular file (a named pipe)"},
    };
    for (const Case& c : cases) {
        const std::string path = m_dir + "/" + c.name;
        std::unique_ptr<CFifoFeeder> fifo;
        if (c.fifo) {
            // The pipe is offered the good saved document, so a refusal can only come from the
            // kind of file and not from its contents.
            fifo = std::make_unique<CFifoFeeder>(path, c.contents);
            ASSERT_TRUE(fifo->Made()) << c.what;
        } else {
            std::ofstream(path, std::ios::binary) << c.contents;
        }
        m_strChosen = path;
        // Emptied for each case so that entry 0 is this case's box; the message boxes are not
        // cleared and are compared by count instead.
        m_textBoxes.clear();
        const size_t boxes = m_boxes.Texts().size();
        const uint64_t requests = DriveRequests();
        Item("Load parameters...")->trigger();
        if (fifo) {
            fifo->Stop();
            // Being refused is not enough: the pipe must not have been opened at all, as the open
            // itself is what could block.
            EXPECT_FALSE(fifo->Opened()) << c.what;
        }
        EXPECT_EQ(FindVisibleWindow<CCompareDlg>(), nullptr) << c.what;
        EXPECT_EQ(DriveRequests(), requests) << c.what;
        EXPECT_EQ(m_boxes.Texts().size(), boxes) << c.what;
        ASSERT_EQ(m_textBoxes.size(), 1u) << c.what;
        EXPECT_EQ(m_textBoxes[0].caption, "Load parameters") << c.what;
        const std::string shown = m_textBoxes[0].text;
        EXPECT_EQ(shown.rfind(path + " cannot be used; nothing was written to the drive:", 0), 0u) << shown;
        // The leading newline pins the reason to the start of a line of its own below the heading.
        EXPECT_NE(shown.find("\n" + path + ": " + c.reason), std::string::npos) << c.what << "\n" << shown;
    }
}

TEST_F(ParameterFileActionsTest, TheFaultsOfAHostileFileAreListedUpToABound)
{
    OpenConnected(10000);
    // 1500 entries that are not registers: one fault each.
    std::string entries;
    // Builds "0,0,0" and so on, with a comma before each entry but the first. The JSON is well
    // formed, so the faults come from the entries and not from the syntax.
    for (int i = 0; i < 1500; ++i)
        entries += std::string(i ? "," : "") + "0";
    const std::string path = m_dir + "/hostile.json";
    std::ofstream(path) << "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"screens\", \"registers\": ["
                        << entries << "]}";
    m_strChosen = path;
    const uint64_t requests = DriveRequests();
    Item("Compare with file...")->trigger();
    EXPECT_EQ(DriveRequests(), requests);
    ASSERT_EQ(m_textBoxes.size(), 1u);
    const QStringList lines = QString::fromStdString(m_textBoxes[0].text).split('\n');
    // One heading, 1000 faults and one closing line make 1002. With the heading at index 0, fault
    // n stands at index n + 1, so lines[1000] is registers[999], the last one listed.
    ASSERT_EQ(lines.size(), 1 + 1000 + 1);
    EXPECT_TRUE(lines[1].endsWith("registers[0]: is not an object with address, name and value"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1000].endsWith("registers[999]: is not an object with address, name and value"));
    // 1500 faults less the 1000 listed leaves 500.
    EXPECT_EQ(lines.back(), "and 500 more");
}

}  // namespace
