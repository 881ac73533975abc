// The window's commissioning report on a simulated drive: the report saved
// through the dialog holds what the drive holds, the note, the engineer and
// the differences from the reference file; a link lost on the way, a bad
// reference file and Cancel leave no file, and the first two say why; with
// the analysis view open, the report holds the step between its cursors.
#include "app/ControlTips.h"
#include "app/PortConfigDlg.h"
#include "app/ReportDlg.h"
#include "app/ReportDlgIds.h"
#include "app/ReportDlgRun.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "link/DriveRegisters.h"
#include "monitor/AnalysisWindow.h"
#include "params/ParameterFile.h"
#include "platform/core/FileDialog.h"
#include "platform/core/TextBox.h"
#include "report/ReportRegisters.h"

#include "GuiTestSupport.h"
#include "SimWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using guitest::ActWhen;
using guitest::FindVisibleWindow;
using namespace ReportIds;

namespace {

constexpr char kSavedPrefix[] = "Saved the commissioning report to ";

// What the dialog is given before a button is pressed.
struct Entries {
    std::string note;
    std::string engineer;
    std::string reference;
    bool json = true;
};

class ReportDlgTest : public ::testing::Test, protected guitest::SimWindow {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    void SetUp() override
    {
        char dir[] = "/tmp/ardel-gui-report-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
        m_previousFiles = SetFileDialogHandler(
            [this](FileDialogMode mode, const std::string&, const std::string&, const std::string& suggested) {
                m_asked.push_back({mode, suggested});
                return m_strChosen;
            });
        m_previousTextBox =
            SetTextBoxHandler([this](const std::string& text, const std::string&) { m_textBoxes.push_back(text); });
        // A lost link offers Port Config: counted and closed.
        QObject::connect(&m_portConfigWatch, &QTimer::timeout, [this] {
            if (CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>()) {
                ++m_nPortConfigOffers;
                dlg->EndDialog(IDOK);
            }
        });
        m_portConfigWatch.start(20);
    }

    void TearDown() override
    {
        m_portConfigWatch.stop();
        SetFileDialogHandler(m_previousFiles);
        SetTextBoxHandler(m_previousTextBox);
        CloseWindow();
        ASSERT_EQ(std::system(("rm -rf " + m_dir).c_str()), 0);
    }

    // Requests the report made: the run status reads the window makes on its own are not its.
    uint64_t DriveRequests() const { return m_drive.RequestCount() - m_drive.StatusReadCount(); }

    QAction* Item() const
    {
        for (QAction* a : m_dlg->SystemMenu()->actions())
            if (a->text() == "Commissioning report...")
                return a;
        ADD_FAILURE() << "no menu item Commissioning report...";
        return nullptr;
    }
    bool ItemEnabled() const
    {
        emit m_dlg->SystemMenu()->aboutToShow();
        return Item()->isEnabled();
    }
    CReportDlgRun& Run() const { return *m_dlg->findChild<CReportDlgRun*>(); }

    static void Click(CDialog& dlg, int id) { qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id))->click(); }

    // Chooses the menu item, fills the dialog in and presses `button`; then,
    // for a dialog that is still open, `afterwards` (Cancel by default).
    // False when the dialog never opened.
    bool UseDialog(const Entries& e, int button, int afterwards = kCancel)
    {
        ActWhen whenShown(
            [] { return FindVisibleWindow<CReportDlg>() != nullptr; },
            [&] {
                CReportDlg* dlg = FindVisibleWindow<CReportDlg>();
                qobject_cast<QPlainTextEdit*>(dlg->GetDlgItem(kNotes))->setPlainText(QString::fromStdString(e.note));
                qobject_cast<QLineEdit*>(dlg->GetDlgItem(kEngineer))->setText(QString::fromStdString(e.engineer));
                qobject_cast<QLineEdit*>(dlg->GetDlgItem(kReference))->setText(QString::fromStdString(e.reference));
                Click(*dlg, e.json ? kFormatJson : kFormatPdf);
                Click(*dlg, button);
                if (dlg->isVisible()) {  // not ended
                    m_bStayedOpen = true;
                    Click(*dlg, afterwards);
                }
            });
        m_bStayedOpen = false;
        Item()->trigger();
        return whenShown.Done();
    }
    bool WaitRunEnded()
    {
        return QTest::qWaitFor([&] { return !Run().Running() && !m_dlg->Progress().IsWindowCreated(); }, 20000);
    }
    bool WaitIdle()
    {
        const bool idle = QTest::qWaitFor(
            [&] { return m_link->Scheduler().PendingCount() == 0 && m_dlg->ScreenLink().BusFree(); }, 5000);
        QTest::qWait(50);
        return idle;
    }
    // The names in the scratch folder: a report, or what a save left beside it.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(m_dir.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }
    // A reference file of the screens' registers as the drive holds them, but
    // with `changed` off by `by`.
    std::string WriteReference(int changed, int by)
    {
        ParameterFile file;
        for (int a : ScreenWrittenRegisters())
            file.registers.push_back({a, m_drive.Register(a) + (a == changed ? by : 0)});
        const std::string path = m_dir + "/reference.json";
        std::ofstream(path) << FormatParameterFile(file);
        return path;
    }

    std::string m_dir;
    std::string m_strChosen;
    struct Asked {
        FileDialogMode mode;
        std::string suggested;
    };
    std::vector<Asked> m_asked;
    std::vector<std::string> m_textBoxes;
    bool m_bStayedOpen = false;
    int m_nPortConfigOffers = 0;
    QTimer m_portConfigWatch;
    FileDialogHandler m_previousFiles;
    TextBoxHandler m_previousTextBox;
};

TEST_F(ReportDlgTest, TheItemNeedsTheLinkAndAQuietWindow)
{
    OpenWindow();  // no port: the link stays down
    EXPECT_FALSE(ItemEnabled());
    CloseWindow();
    m_link = std::make_unique<CDriveLink>(QtMessageSink::Instance());
    OpenConnected(10000);
    EXPECT_TRUE(ItemEnabled());

    // While monitoring it is disabled, and chosen anyway it says why and opens nothing.
    m_dlg->Monitor().ToggleMonitor();
    ASSERT_TRUE(m_dlg->Monitor().Monitoring());
    EXPECT_FALSE(ItemEnabled());
    bool opened = false;
    ActWhen whenShown([] { return FindVisibleWindow<CReportDlg>() != nullptr; },
                      [&] {
                          opened = true;
                          FindVisibleWindow<CReportDlg>()->EndDialog(IDCANCEL);
                      });
    Item()->trigger();
    Run().Offer(true, false);  // as the item does when chosen while monitoring
    QTest::qWait(50);
    EXPECT_FALSE(opened);
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(m_boxes.Texts().back(), "The monitor is running; stop it before making a report.");
    m_dlg->Monitor().ToggleMonitor();
    EXPECT_TRUE(ItemEnabled());
}

TEST_F(ReportDlgTest, EveryControlOfTheDialogHasATooltip)
{
    CReportDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ApplyControlTips(dlg);
    int controls = 0;
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        if (!w->property("controlId").isValid())
            continue;
        ++controls;
        EXPECT_FALSE(w->toolTip().trimmed().isEmpty()) << w->objectName().toStdString();
    }
    EXPECT_EQ(controls, 8);
    dlg.DestroyWindow();
}

// Both formats: the JSON parsed back holds every register as the drive has
// it, read fresh; the PDF is a PDF.
TEST_F(ReportDlgTest, TheSavedReportHoldsWhatTheDriveHolds)
{
    OpenConnected(10000);
    ASSERT_TRUE(WaitIdle());
    struct Case {
        bool json;
        const char* name;
        const char* suggested;
    };
    const Case cases[] = {{true, "report.json", "commissioning-report.json"},
                          {false, "report.pdf", "commissioning-report.pdf"}};
    int16_t velLimit = -1234;
    for (const Case& c : cases) {
        // Changed on the drive after the window last read it: only a fresh read finds it.
        m_drive.SetRegister(kRegVelLimit, --velLimit);
        const std::string reference = WriteReference(kRegPp, 3);
        m_strChosen = m_dir + "/" + c.name;
        m_asked.clear();
        const Entries e{"Pos loop retuned;\nlimits checked.", "J. Smith", reference, c.json};
        ASSERT_TRUE(UseDialog(e, kSave)) << c.name;
        ASSERT_TRUE(WaitRunEnded()) << c.name;
        EXPECT_FALSE(m_bStayedOpen) << c.name;
        ASSERT_EQ(m_asked.size(), 1u) << c.name;
        EXPECT_EQ(m_asked[0].mode, FileDialogMode::Save);
        EXPECT_EQ(m_asked[0].suggested, c.suggested);
        ASSERT_FALSE(m_boxes.Texts().empty()) << c.name;
        EXPECT_EQ(m_boxes.Texts().back(), kSavedPrefix + m_strChosen + ".");
        EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd());

        QFile file(QString::fromStdString(m_strChosen));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray bytes = file.readAll();
        if (!c.json) {
            EXPECT_TRUE(bytes.startsWith("%PDF-")) << c.name;
            continue;
        }
        const QJsonObject doc = QJsonDocument::fromJson(bytes).object();
        EXPECT_EQ(doc["format"].toString(), "ardel-commissioning-report");
        std::map<int, int> values;
        for (const QJsonValue g : doc["groups"].toArray())
            for (const QJsonValue r : g.toObject()["registers"].toArray())
                values[r.toObject()["address"].toInt()] = r.toObject()["value"].toInt(99999);
        values[doc["runStatus"].toObject()["address"].toInt()] = doc["runStatus"].toObject()["value"].toInt(99999);
        ASSERT_EQ(values.size(), ReportAddresses().size());
        for (int a : ReportAddresses())
            EXPECT_EQ(values[a], m_drive.Register(a)) << "register " << a;
        EXPECT_EQ(values[kRegVelLimit], velLimit);

        const QJsonObject link = doc["link"].toObject();
        EXPECT_EQ(link["port"].toString().toStdString(), m_link->PortInUse());
        EXPECT_EQ(link["baud"].toInt(), m_dlg->BaudRate());
        EXPECT_EQ(link["lineFormat"].toString(), "8N1");
        EXPECT_EQ(link["slave"].toInt(), 1);
        EXPECT_GT(link["statistics"].toObject()["requests"].toInt(), static_cast<int>(ReportAddresses().size()));
        EXPECT_EQ(doc["note"].toString(), "Pos loop retuned;\nlimits checked.");
        EXPECT_EQ(doc["by"].toString(), "J. Smith");
        EXPECT_TRUE(doc["program"].toString().startsWith("ardel-servo "));
        const QJsonArray differences = doc["reference"].toObject()["differences"].toArray();
        ASSERT_EQ(differences.size(), 1);
        EXPECT_EQ(differences[0].toObject()["address"].toInt(), kRegPp);
        EXPECT_EQ(differences[0].toObject()["file"].toInt(), m_drive.Register(kRegPp) + 3);
        EXPECT_EQ(differences[0].toObject()["drive"].toInt(), m_drive.Register(kRegPp));
    }
}

TEST_F(ReportDlgTest, ALinkLostOnTheWayLeavesNoFile)
{
    OpenConnected(10000);
    ASSERT_TRUE(WaitIdle());
    m_server->Faults().delayMs = 10;  // the reads take long enough to be cut off
    m_strChosen = m_dir + "/report.json";
    bool cutOff = false;
    ActWhen whenReading(
        [&] { return m_dlg->Progress().IsWindowCreated() && m_dlg->Progress().m_progress.GetPos() > 0; },
        [&] {
            m_server->Faults().silent = true;
            cutOff = Run().Running();
        });
    ASSERT_TRUE(UseDialog({"", "", "", true}, kSave));
    ASSERT_TRUE(WaitRunEnded());
    EXPECT_TRUE(cutOff);
    EXPECT_TRUE(Files().empty()) << Files()[0];
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(m_boxes.Texts().back(), "The report was not saved: the link to the drive was lost.");
    EXPECT_GT(m_nPortConfigOffers, 0);
}

TEST_F(ReportDlgTest, ABadReferenceFileReadsNothingFromTheDrive)
{
    OpenConnected(10000);
    ASSERT_TRUE(WaitIdle());
    const std::string bad = m_dir + "/bad.json";
    std::ofstream(bad) << "{\"format\": \"ardel-parameters\", \"version\": 1, \"set\": \"screens\", \"registers\": "
                          "[{\"address\": 64, \"name\": \"Pp\", \"value\": 99999}]}";
    m_strChosen = m_dir + "/report.json";
    const uint64_t requests = DriveRequests();
    ASSERT_TRUE(UseDialog({"note", "me", bad, true}, kSave));
    EXPECT_TRUE(m_bStayedOpen);  // what was typed stays for another file
    EXPECT_TRUE(m_asked.empty());
    EXPECT_FALSE(Run().Running());
    QTest::qWait(100);
    EXPECT_EQ(DriveRequests(), requests);
    ASSERT_EQ(m_textBoxes.size(), 1u);
    EXPECT_EQ(m_textBoxes[0].rfind(bad + " cannot be used as the reference; nothing was read from the drive:", 0), 0u)
        << m_textBoxes[0];
    EXPECT_NE(m_textBoxes[0].find("registers[0] (address 64).value: 99999"), std::string::npos) << m_textBoxes[0];
    EXPECT_EQ(Files(), std::vector<std::string>{"bad.json"});
}

// Cancel in the dialog reads nothing; Cancel in the progress window takes the
// reads back and keeps the link up. Neither leaves a file or a box.
TEST_F(ReportDlgTest, CancelLeavesNoFile)
{
    OpenConnected(10000);
    ASSERT_TRUE(WaitIdle());
    m_server->Faults().delayMs = 10;
    struct Case {
        const char* what;
        int button;
        bool reads;
    };
    const Case cases[] = {{"the dialog's Cancel", kCancel, false}, {"the progress window's Cancel", kSave, true}};
    for (const Case& c : cases) {
        m_strChosen = m_dir + "/report.json";
        const uint64_t requests = DriveRequests();
        const size_t boxes = m_boxes.Texts().size();
        bool cancelled = false;
        int pendingAfterCancel = -1;
        ActWhen whenReading(
            [&] { return m_dlg->Progress().IsWindowCreated() && m_dlg->Progress().m_progress.GetPos() > 0; },
            [&] {
                ASSERT_NE(m_dlg->Progress().CancelButton(), nullptr);
                cancelled = Run().Running();
                m_dlg->Progress().CancelButton()->click();
                pendingAfterCancel = m_link->Scheduler().PendingCount();
            });
        ASSERT_TRUE(UseDialog({"note", "me", "", true}, c.button)) << c.what;
        ASSERT_TRUE(WaitRunEnded()) << c.what;
        EXPECT_EQ(cancelled, c.reads) << c.what;
        ASSERT_TRUE(WaitIdle()) << c.what;
        if (c.reads) {
            // Taken back at once: at most the request on the line is left.
            EXPECT_GE(pendingAfterCancel, 0) << c.what;
            EXPECT_LE(pendingAfterCancel, 1) << c.what;
            EXPECT_LT(DriveRequests() - requests, ReportAddresses().size()) << c.what;
        } else {
            EXPECT_EQ(DriveRequests(), requests) << c.what;
        }
        EXPECT_TRUE(Files().empty()) << c.what;
        EXPECT_EQ(m_boxes.Texts().size(), boxes) << c.what;
        EXPECT_EQ(m_link->State().LinkFlag(), 1) << c.what;
        EXPECT_EQ(m_link->State().TargetWindow(), m_dlg->GetSafeHwnd()) << c.what;
    }
}

// The analysis view open on a step: the report's steps are the shown pair's
// between the cursors, with the figures the view's step table shows; closed,
// the report has none.
TEST_F(ReportDlgTest, TheOpenAnalysisViewGivesTheStepsBetweenItsCursors)
{
    OpenConnected(10000);
    ASSERT_TRUE(WaitIdle());
    const std::pair<int, MonitorSignal> channels[] = {{MainIds::kCn1Signal, MonitorSignal::VelCmd},
                                                      {MainIds::kCn2Signal, MonitorSignal::RealVel},
                                                      {MainIds::kCn3Signal, MonitorSignal::None},
                                                      {MainIds::kCn4Signal, MonitorSignal::None}};
    for (const auto& [combo, signal] : channels)
        qobject_cast<QComboBox*>(m_dlg->GetDlgItem(combo))->setCurrentIndex(static_cast<int>(signal));
    // As a monitoring run leaves it, not running now: 100 ms ticks, Vel Cmd
    // from 0 to 1000 at 10 s, Real Vel following 4 ms later as a first order
    // of 500 ms; Real Pos recorded too, but not shown.
    auto& history = const_cast<CSampleHistory&>(m_dlg->Monitor().History());
    for (int i = 0; i < 300; ++i) {
        const int64_t t = 100 * i;
        const int32_t cmd = t >= 10000 ? 1000 : 0;
        const double s = static_cast<double>(t + 4 - 10000);
        history.Append(static_cast<int>(MonitorSignal::VelCmd), cmd, t);
        history.Append(static_cast<int>(MonitorSignal::RealVel),
                       static_cast<int32_t>(std::lround(s < 0 ? 0 : 1000 * (1 - std::exp(-s / 500)))), t + 4);
        history.Append(static_cast<int>(MonitorSignal::RealPos), i, t + 6);
    }
    m_dlg->Monitor().OpenAnalysis();
    CAnalysisWindow* view = m_dlg->Monitor().Analysis();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    view->SetCursors(20001, 8970);  // B before A, off the ticks: snapped to 9000 and 20000
    ASSERT_EQ(view->CursorTimesText().toStdString(), "A 20000 ms   B 9000 ms   \u0394t -11000 ms");
    ASSERT_EQ(view->StepPairs()->currentText(), "Vel Cmd / Real Vel");
    auto table = [&](int row) { return view->StepFiguresTable()->item(row, 0)->text(); };

    m_strChosen = m_dir + "/open.json";
    ASSERT_TRUE(UseDialog({"", "", "", true}, kSave));
    ASSERT_TRUE(WaitRunEnded());
    QFile open(QString::fromStdString(m_strChosen));
    ASSERT_TRUE(open.open(QIODevice::ReadOnly));
    const QJsonObject steps = QJsonDocument::fromJson(open.readAll()).object()["steps"].toObject();
    EXPECT_EQ(steps["file"].toString(), "analysis view, 9000 to 20000 ms");
    EXPECT_EQ(steps["rows"].toInt(), 111);
    const QJsonArray pairs = steps["pairs"].toArray();
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs[0].toObject()["command"].toString(), "Vel Cmd");
    EXPECT_EQ(pairs[0].toObject()["actual"].toString(), "Real Vel");
    const QJsonArray listed = pairs[0].toObject()["steps"].toArray();
    ASSERT_EQ(listed.size(), 1);
    const QJsonObject step = listed[0].toObject();
    ASSERT_TRUE(step["hasStep"].toBool());
    // As the view's table writes them.
    auto number = [](const QJsonValue& v, int decimals = 0) { return QString::number(v.toDouble(), 'f', decimals); };
    EXPECT_EQ(number(step["stepSize"]) + " at " + number(step["stepTimeMs"]) + " ms", table(CAnalysisWindow::kStep));
    EXPECT_EQ(number(step["overshootPercent"], 1) + " %", table(CAnalysisWindow::kOvershoot));
    EXPECT_EQ(number(step["riseTimeMs"]) + " ms", table(CAnalysisWindow::kRise));
    EXPECT_EQ(number(step["settlingTimeMs"]) + " ms", table(CAnalysisWindow::kSettling));
    EXPECT_EQ(table(CAnalysisWindow::kStep), "1000 at 10000 ms");
    // Its window lies within the cursors and ends on B's tick.
    EXPECT_GE(step["fromMs"].toDouble(), 9000);
    EXPECT_EQ(step["toMs"].toDouble(), 20000);
    const QJsonArray command = step["command"].toArray();
    ASSERT_FALSE(command.isEmpty());
    EXPECT_EQ(command.last().toArray()[0].toDouble(), 20000);

    // Closed, the view gives nothing.
    view->hide();
    m_strChosen = m_dir + "/closed.json";
    ASSERT_TRUE(UseDialog({"", "", "", true}, kSave));
    ASSERT_TRUE(WaitRunEnded());
    QFile closed(QString::fromStdString(m_strChosen));
    ASSERT_TRUE(closed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(closed.readAll()).object()["steps"].isNull());
}

}  // namespace
