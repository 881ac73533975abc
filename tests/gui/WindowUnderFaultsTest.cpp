// The main window through the real link against a drive that takes one fault
// on the reads of one operation: an answer sent again, another device's
// answer, a second device at the address, a lost answer, answers out of
// order. Whatever the fault, the window shows, keeps and writes back only
// values that are their registers' own; where it gives the link up (the link
// state stops saying "Connected", Port Config is offered) it forgets its
// register image; and a write never carries a value the drive did not hold.
#include "app/PortConfigDlg.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "link/DriveRegisters.h"
#include "params/ParamConfigDlgIds.h"
#include "platform/qt/QtMessageSink.h"
#include "support/FaultDrive.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace MainIds;
using guitest::ActWhen;
using guitest::FindVisibleWindow;

namespace {

using Selector = FaultDrive::Selector;

int16_t Marker(int address)
{
    return static_cast<int16_t>(address * 197 - 15000);
}

// Another device's value: no register's marker.
constexpr uint16_t kForeignValue = 777;

struct Fault {
    std::string name;
    // Sets the fault up on the reads to come: reads[k] is the operation's
    // k-th read from the one of Pp on.
    std::function<void(FaultDrive&, const std::vector<Selector>& reads)> apply;
};

void PrintTo(const Fault& fault, std::ostream* os)
{
    *os << fault.name;
}

std::vector<Fault> Faults()
{
    std::vector<Fault> faults;
    for (double ms : {0.0, 8.0, 25.0})
        faults.push_back({"Copy" + std::to_string(static_cast<int>(ms)) + "ms",
                          [ms](FaultDrive& d, const std::vector<Selector>& r) { d.CopyAnswer(r[0], ms); }});
    for (double ms : {4.0, 20.0})
        faults.push_back(
            {"Foreign" + std::to_string(static_cast<int>(ms)) + "ms",
             [ms](FaultDrive& d, const std::vector<Selector>& r) { d.ForeignAnswer(r[0], ms, kForeignValue); }});
    // One answer too many and, a few reads on, one too few: the count of
    // answers comes out right while each one after the copy is its neighbour's.
    // Only timing shows it: a 10 ms drive, the extra answer 1-3 ms after the
    // next request.
    faults.push_back({"CopyThenLost", [](FaultDrive& d, const std::vector<Selector>& r) {
                          d.SetLatency(10.0);
                          d.CopyAnswer(r[0], 1.0);
                          d.LoseAnswer(r[4]);
                      }});
    faults.push_back({"ForeignThenLost", [](FaultDrive& d, const std::vector<Selector>& r) {
                          d.SetLatency(10.0);
                          d.ForeignAnswer(r[0], 3.0, kForeignValue);
                          d.LoseAnswer(r[2]);
                      }});
    faults.push_back(
        {"SecondDevice60ms", [](FaultDrive& d, const std::vector<Selector>&) { d.SecondDevice(60.0, kForeignValue); }});
    faults.push_back({"Swapped", [](FaultDrive& d, const std::vector<Selector>& r) { d.SwapNextTwoAnswers(r[0]); }});
    faults.push_back({"Lost", [](FaultDrive& d, const std::vector<Selector>& r) { d.LoseAnswer(r[0]); }});
    return faults;
}

// The reads of each operation in the order they go out, from Pp's on: the
// scheduler sends the pending slots ascending from its cursor.
const std::vector<int> kFullUploadReads = {kRegPp, kRegPp + 1, kRegPp + 2, kRegPp + 3, kRegPp + 4, kRegPp + 5};
const std::vector<int> kGainUploadReads = {kRegPp, kRegPd, kRegPf, kRegVp, kRegVi, kRegVd, kRegVf, kRegCp, kRegCi};
const std::vector<int> kPosLoopReads = {kRegPp, kRegPd, kRegPf, kRegPosFilter, kRegPosErrorSetting};

class WindowUnderFaults : public ::testing::TestWithParam<Fault> {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    void SetUp() override
    {
        for (int a = 0; a < kRegisterCount; ++a)
            m_drive.Set(a, static_cast<uint16_t>(Marker(a)));
        m_drive.SetWirePacing(kDefaultBaud);
        m_drive.Start();
        m_link->SetPreferredPorts({m_drive.Path()});
        m_dlg = std::make_unique<CServoMainDlg>(*m_link);
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->show();
        // Port Config is offered when the link is lost: before the fault
        // that is a failure of the set-up; after it, one possible outcome.
        QObject::connect(&m_portConfigWatch, &QTimer::timeout, [this] {
            if (CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>()) {
                ++m_nPortConfigOffers;
                if (!m_bFaultApplied)
                    ADD_FAILURE() << "Port Config opened before the fault ("
                                  << m_dlg->GetDlgItemText(kMsgLog).toStdString() << ")";
                dlg->EndDialog(IDOK);
            }
        });
        m_portConfigWatch.start(20);
        ASSERT_TRUE(WaitConnected());
        ASSERT_TRUE(WaitIdle());
    }

    void TearDown() override
    {
        m_portConfigWatch.stop();
        if (m_dlg)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_link.reset();
        m_drive.Stop();
    }

    bool Connected() { return m_dlg->GetDlgItemText(kLinkState) == "Connected"; }
    bool WaitConnected()
    {
        return QTest::qWaitFor([&] { return Connected(); }, 5000);
    }
    bool Idle() { return m_link->Scheduler().PendingCount() == 0 && m_dlg->ScreenLink().BusFree(); }
    bool WaitIdle()
    {
        const bool idle = QTest::qWaitFor([&] { return Idle(); }, 10000);
        QTest::qWait(30);
        return idle;
    }
    // Waits until the window is done with what the line brought: the link is
    // idle with everything handed on, or it was given up and Port Config was
    // offered and closed.
    bool Settle()
    {
        const bool settled = QTest::qWaitFor(
            [&] {
                if (m_dlg->Upload().Running() || m_dlg->Gains().Writing())
                    return false;
                if (!Connected())
                    return m_nPortConfigOffers > 0 && !FindVisibleWindow<CPortConfigDlg>();
                return Idle();
            },
            15000);
        // A second device's answers may come after a quiet point: give them the time.
        QTest::qWait(150);
        return settled && QTest::qWaitFor([&] { return !Connected() || Idle(); }, 10000);
    }

    void Click(CDialog& dlg, int id)
    {
        auto* b = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
    // As a person does: the main window active, the focus in the box.
    void PressEnterIn(int id)
    {
        m_dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_dlg->isActiveWindow(); }, 5000));
        QWidget* w = m_dlg->GetDlgItem(id);
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    }
    // Runs `action` inside the modal run of the dialog that button `id` opens,
    // then ends it (unless the action or a lost link did); false when it never opened.
    template <class Dlg>
    bool InDialog(int id, Dlg& dlg, const std::function<void()>& action)
    {
        ActWhen when([&] { return dlg.isVisible(); },
                     [&] {
                         action();
                         if (dlg.IsWindowCreated())
                             dlg.EndDialog(IDOK);
                     });
        Click(*m_dlg, id);
        return when.Done();
    }

    // Sets the test's fault up on the reads of `order` to come (each one's
    // nth read counts the reads the window already made of it).
    void ApplyFault(const std::vector<int>& order)
    {
        std::map<int, int> made;
        for (const FaultDrive::Request& r : m_drive.Requests())
            if (r.function == 3)
                ++made[r.address];
        std::vector<Selector> reads;
        for (int address : order)
            reads.push_back(Selector::ReadOf(address, ++made[address]));
        m_bFaultApplied = true;
        GetParam().apply(m_drive, reads);
    }

    // The window kept only values that are their registers' own; when it gave
    // the link up, Port Config was offered and its register image is empty.
    void ExpectOnlyOwnValues()
    {
        SCOPED_TRACE("Msg Log: " + m_dlg->GetDlgItemText(kMsgLog).toStdString());
        const bool connected = Connected();
        if (connected) {
            EXPECT_EQ(m_nPortConfigOffers, 0) << "Port Config offered, yet the link says Connected";
        } else {
            EXPECT_GE(m_nPortConfigOffers, 1) << "the link was given up without offering Port Config";
        }
        for (int a = 0; a < kRegisterCount; ++a) {
            if (!m_dlg->ReceiveHandler().RegisterKnown(a))
                continue;
            EXPECT_TRUE(connected) << "register " << a << " still known after the link was given up";
            EXPECT_EQ(m_dlg->ReceiveHandler().RegisterImage(a), Marker(a)) << "register " << a;
        }
        // A box may keep a value proven before the link was given up (a second
        // drive's answer can come after the quiet point): its register's own.
        for (const CGainPanel::Gain& g : CGainPanel::kGains) {
            const QString text = m_dlg->GetDlgItemText(g.boxId);
            EXPECT_TRUE(text.isEmpty() || text == QString::number(Marker(g.address)))
                << g.label << " shows " << text.toStdString() << (connected ? "" : " after the link was given up");
        }
    }

    // Every write carried the value the drive held: its register's marker.
    void ExpectOnlyHeldValuesWritten()
    {
        for (const auto& [address, value] : m_drive.WriteLog())
            EXPECT_EQ(static_cast<int16_t>(value), Marker(address))
                << "register " << address << " written " << static_cast<int16_t>(value);
    }
    std::set<int> WrittenRegisters() const
    {
        std::set<int> written;
        for (const auto& write : m_drive.WriteLog())
            written.insert(write.first);
        return written;
    }

    // Declared first: goes last, after the link has let its terminal go.
    FaultDrive m_drive;
    guitest::MessageBoxRecorder m_boxes;
    std::unique_ptr<CDriveLink> m_link = std::make_unique<CDriveLink>(QtMessageSink::Instance());
    std::unique_ptr<CServoMainDlg> m_dlg;
    QTimer m_portConfigWatch;
    bool m_bFaultApplied = false;
    int m_nPortConfigOffers = 0;
};

TEST_P(WindowUnderFaults, ParaUploadKeepsOnlyEachRegistersOwnValue)
{
    ApplyFault(kFullUploadReads);
    Click(*m_dlg, kParaUpload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 20000));
    ASSERT_TRUE(Settle());
    ExpectOnlyOwnValues();
    if (Connected()) {
        // The upload went to its end: it read every register.
        for (const CGainPanel::Gain& g : CGainPanel::kGains)
            EXPECT_EQ(m_dlg->GetDlgItemText(g.boxId), QString::number(Marker(g.address))) << g.label;
        for (int a : kGroupSystemConfig)
            EXPECT_TRUE(m_dlg->ReceiveHandler().RegisterKnown(a)) << "register " << a;
    }
    EXPECT_TRUE(m_drive.WriteLog().empty());
}

TEST_P(WindowUnderFaults, GainUploadThenEnterWritesBackOnlyWhatTheDriveHolds)
{
    ApplyFault(kGainUploadReads);
    Click(*m_dlg, kGainUpload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dlg->Upload().Running(); }, 20000));
    ASSERT_TRUE(Settle());
    ExpectOnlyOwnValues();
    const bool connectedAfterUpload = Connected();

    PressEnterIn(kPpEdit);
    ASSERT_TRUE(Settle());
    ExpectOnlyOwnValues();
    ExpectOnlyHeldValuesWritten();
    if (connectedAfterUpload && Connected()) {
        // Every box showed the drive's value, so each was written back once.
        const std::set<int> gains(kGroupGainPanel.begin(), kGroupGainPanel.end());
        EXPECT_EQ(WrittenRegisters(), gains);
        EXPECT_EQ(m_drive.WriteLog().size(), kGroupGainPanel.size());
    }
}

TEST_P(WindowUnderFaults, PageUploadThenDownLoadWritesOnlyWhatTheDriveHolds)
{
    CParamConfigDlg& dlg = m_dlg->ParamConfig();
    bool connectedAfterUpload = false;
    ASSERT_TRUE(InDialog(kParaConfig, dlg, [&] {
        ASSERT_EQ(dlg.m_tab->currentIndex(), 0);
        ApplyFault(kPosLoopReads);
        Click(dlg, ParamConfigIds::kUpload);
        EXPECT_TRUE(Settle());
        connectedAfterUpload = Connected();
        for (const CLoopPage::Field& f : dlg.Page(0)->Fields()) {
            const QString text = dlg.GetDlgItemText(f.boxId);
            EXPECT_TRUE(text.isEmpty() || text == QString::number(Marker(f.address)))
                << f.label << " shows " << text.toStdString();
            if (connectedAfterUpload) {
                EXPECT_EQ(text, QString::number(Marker(f.address))) << f.label;
            }
        }
        // A lost link ended the dialog: there is no DownLoad to press.
        if (dlg.IsWindowCreated()) {
            Click(dlg, ParamConfigIds::kDownload);
            EXPECT_TRUE(Settle());
        }
    }));
    ASSERT_TRUE(Settle());
    ExpectOnlyOwnValues();
    ExpectOnlyHeldValuesWritten();
    if (connectedAfterUpload && Connected()) {
        const std::set<int> page(kGroupPosLoop.begin(), kGroupPosLoop.end());
        EXPECT_EQ(WrittenRegisters(), page);
        EXPECT_EQ(m_drive.WriteLog().size(), kGroupPosLoop.size());
    }
}

INSTANTIATE_TEST_SUITE_P(, WindowUnderFaults, ::testing::ValuesIn(Faults()),
                         [](const ::testing::TestParamInfo<Fault>& info) { return info.param.name; });

}  // namespace
