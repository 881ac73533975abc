// The main window on screens of other sizes and densities: whatever geometry
// was remembered, the window opens with its whole frame on the screen's free
// area and saves that place next; and on a small screen at a high density
// every control still lies inside the window. Each screen is an offscreen
// screen of its own, so the cases run in a copy of this program started on it.
#include "app/AppSettings.h"
#include "app/ServoMainDlg.h"
#include "link/DriveLink.h"
#include "platform/qt/QtMessageSink.h"

#include "GuiTestSupport.h"
#include "OnScreenCopy.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

namespace {

using guitest::kOnScreenVar;
using guitest::Screen;

void RunOnScreen(const Screen& screen, const char* name)
{
    guitest::RunOnScreen(screen, QStringLiteral("OnScreen.") + QString::fromUtf8(name), 1);
}

std::string Describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The form QWidget::saveGeometry writes (version 3.0), for a window whose
// client area was `client`: also sizes no widget can have.
QByteArray SavedGeometry(const QRect& client)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    const QRect frame = client.marginsAdded(QMargins(2, 2, 2, 2));
    out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << client << qint32(0) << quint8(0) << quint8(0)
        << qint32(1600) << client;
    return bytes;
}

// The client area a saved geometry holds.
QRect ClientOf(const QByteArray& saved)
{
    QDataStream in(saved);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal, client;
    qint32 screen = 0, screenWidth = 0;
    quint8 maximized = 0, fullScreen = 0;
    in >> magic >> major >> minor >> frame >> normal >> screen >> maximized >> fullScreen >> screenWidth >> client;
    return client;
}

// The main window without ports, as a user's start shows it, once on the screen.
class ShownWindow {
public:
    explicit ShownWindow(CSettingsStore* store)
    {
        m_dlg = std::make_unique<CServoMainDlg>(*m_link);
        m_dlg->SetSettingsStore(store);
        EXPECT_TRUE(m_dlg->Create());
        m_dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        QTest::qWait(50);  // the fit once the frame is known
    }
    ~ShownWindow() { m_dlg->DestroyWindow(); }
    CServoMainDlg& operator*() { return *m_dlg; }
    CServoMainDlg* operator->() { return m_dlg.get(); }

private:
    guitest::MessageBoxRecorder m_boxes;
    std::unique_ptr<CDriveLink> m_link = std::make_unique<CDriveLink>(QtMessageSink::Instance());
    std::unique_ptr<CServoMainDlg> m_dlg;
};

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void ExpectFrameOnScreen(CServoMainDlg& dlg)
{
    ASSERT_TRUE(dlg.windowHandle());
    EXPECT_FALSE(dlg.windowHandle()->frameMargins().isNull()) << "the offscreen screen draws frames";
    EXPECT_TRUE(Available().contains(dlg.frameGeometry()))
        << "frame " << Describe(dlg.frameGeometry()) << " on " << Describe(Available());
}

// --- Run in the copy on a given screen ---------------------------------------

struct RememberedCase {
    const char* name;
    QRect client;
};

void RemembersGeometriesOnThisScreen()
{
    guitest::EnsureGuiApplication();
    const QRect a = Available();
    QRect firstStart;
    {
        ShownWindow first(nullptr);
        firstStart = first->geometry();
    }
    const RememberedCase cases[] = {
        {"fits", firstStart},
        {"too big", QRect(a.x() + 40, a.y() + 40, a.width() * 2, a.height() * 2)},
        {"huge", QRect(0, 0, 100000, 100000)},
        {"off the left", QRect(a.x() - a.width(), a.y() + 40, a.width() * 3 / 4, a.height() * 3 / 4)},
        {"off the right", QRect(a.right() - 20, a.y() + 40, a.width() * 3 / 4, a.height() * 3 / 4)},
        {"above the top", QRect(a.x() + 40, a.y() - a.height() / 2, a.width() * 3 / 4, a.height() * 3 / 4)},
        {"below the bottom", QRect(a.x() + 40, a.bottom() - 10, a.width() * 3 / 4, a.height() * 3 / 4)},
        {"title bar just above", QRect(a.x() + 63, a.y(), a.width() * 3 / 4, a.height() - 20)},
        {"negative", QRect(-5000, -3000, 900, 700)},
        {"negative size", QRect(a.x() + 40, a.y() + 40, -900, -700)},
    };
    QTemporaryDir dir;
    for (const RememberedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSettingsStore store(dir.filePath(QString::fromUtf8(c.name) + ".conf"));
        AppSettings remembered;
        remembered.geometry = SavedGeometry(c.client);
        store.Save(remembered);

        ShownWindow dlg(&store);
        ExpectFrameOnScreen(*dlg);
        if (std::string(c.name) == "fits") {
            EXPECT_EQ(dlg->geometry(), c.client) << "a place that fits is kept";
        }
        EXPECT_EQ(ClientOf(dlg->CurrentSettings().geometry), dlg->geometry()) << "the place it was moved to is saved";
    }
}

void EveryControlIsReachableOnThisScreen()
{
    guitest::EnsureGuiApplication();
    ShownWindow dlg(nullptr);
    ExpectFrameOnScreen(*dlg);
    const QRect inside = dlg->rect();
    std::vector<QWidget*> controls;
    for (QWidget* w : dlg->findChildren<QWidget*>()) {
        if (w->window() == &*dlg && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                     (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))))
            controls.push_back(w);
    }
    ASSERT_GT(controls.size(), 30u);
    for (QWidget* w : controls) {
        const QRect at(w->mapTo(&*dlg, QPoint(0, 0)), w->size());
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(inside.contains(at)) << w->objectName().toStdString() << " at " << Describe(at) << " in "
                                         << Describe(inside);
    }
}

// Registered only in the copy, so that the ordinary run neither lists nor skips them.
template <void (*Body)()>
class OnScreenCase : public testing::Test {
    void TestBody() override { Body(); }
};

const bool kOnScreenCasesRegistered = [] {
    if (qEnvironmentVariableIsEmpty(kOnScreenVar))
        return false;
    testing::RegisterTest("OnScreen", "RemembersGeometries", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new OnScreenCase<RemembersGeometriesOnThisScreen>; });
    testing::RegisterTest("OnScreen", "EveryControlIsReachable", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new OnScreenCase<EveryControlIsReachableOnThisScreen>; });
    return true;
}();

// --- Run in the ordinary run ------------------------------------------------

class MainWindowOnScreenTest : public testing::TestWithParam<Screen> {};

TEST_P(MainWindowOnScreenTest, ARememberedGeometryIsFittedToTheScreen)
{
    RunOnScreen(GetParam(), "RemembersGeometries");
}

TEST_P(MainWindowOnScreenTest, EveryControlLiesInsideTheWindowOnTheScreen)
{
    RunOnScreen(GetParam(), "EveryControlIsReachable");
}

INSTANTIATE_TEST_SUITE_P(Screens, MainWindowOnScreenTest,
                         testing::Values(Screen{1600, 1000, 96}, Screen{1366, 768, 96}, Screen{1366, 768, 120},
                                         Screen{1600, 1000, 144}),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "at" +
                                    std::to_string(info.param.dpi) + "dpi";
                         });

}  // namespace
