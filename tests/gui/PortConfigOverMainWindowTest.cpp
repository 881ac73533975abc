// Port Config over the main window: while it is open the main window's
// controls, which cannot be used then, look disabled, and come back as they
// were when it closes; a Disconnect pressed with Enter leaves the focus where a
// second Enter does not close the dialog; and the buttons that paint
// themselves show the keyboard focus.
#include "app/PortConfigDlg.h"
#include "app/PortConfigDlgIds.h"
#include "app/ServoMainDlgIds.h"

#include "SimWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <map>
#include <string>
#include <vector>

using guitest::ActWhen;
using guitest::FindVisibleWindow;

namespace {

class PortConfigOverMainWindowTest : public guitest::SimWindow, public testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }

    // The main window's own controls (not those of the windows it owns), by name.
    std::map<std::string, bool> EnabledControls() const
    {
        std::map<std::string, bool> enabled;
        for (QWidget* w : m_dlg->findChildren<QWidget*>()) {
            if (w->window() == m_dlg.get() && !w->objectName().isEmpty() &&
                (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w)))
                enabled[w->objectName().toStdString()] = w->isEnabled();
        }
        return enabled;
    }
    QAbstractButton* Button(CDialog* dlg, int id) const { return qobject_cast<QAbstractButton*>(dlg->GetDlgItem(id)); }

    // Opens Port Config with "Port Control" and runs `inside` in it; Port Config is then closed with "Exit".
    void WithPortConfig(const std::function<void(CPortConfigDlg*)>& inside)
    {
        ActWhen whenOpen([] { return FindVisibleWindow<CPortConfigDlg>() != nullptr; },
                         [&] {
                             CPortConfigDlg* dlg = FindVisibleWindow<CPortConfigDlg>();
                             inside(dlg);
                             if (dlg->isVisible())
                                 Button(dlg, PortConfigIds::kExit)->click();
                         });
        Button(m_dlg.get(), MainIds::kPortControl)->click();
        ASSERT_TRUE(whenOpen.Done());
    }
};

TEST_F(PortConfigOverMainWindowTest, TheMainWindowLooksDisabledWhileItIsOpenAndComesBackAsItWas)
{
    OpenConnected();
    const std::map<std::string, bool> before = EnabledControls();
    ASSERT_GT(before.size(), 30u);
    ASSERT_TRUE(before.at("exitButton"));
    ASSERT_TRUE(before.at("cn1ColorButton"));

    for (bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "after a Disconnect" : "left connected");
        std::vector<std::string> lookEnabled;
        bool dialogUsable = false;
        WithPortConfig([&](CPortConfigDlg* dlg) {
            if (disconnect)
                Button(dlg, PortConfigIds::kDisconnect)->click();
            for (const auto& [name, enabled] : EnabledControls())
                if (enabled)
                    lookEnabled.push_back(name);
            dialogUsable = dlg->isEnabled() && Button(dlg, PortConfigIds::kExit)->isEnabled() &&
                           Button(dlg, disconnect ? PortConfigIds::kConnect : PortConfigIds::kDisconnect)->isEnabled();
        });
        EXPECT_EQ(lookEnabled, std::vector<std::string>{}) << "the main window's controls while Port Config is open";
        EXPECT_TRUE(dialogUsable);
        if (!disconnect) {
            EXPECT_EQ(EnabledControls(), before);
        }
    }
    // With the link down, only the controls that need it stay disabled.
    const std::map<std::string, bool> after = EnabledControls();
    for (const auto& [name, enabled] : before) {
        const bool linkControl =
            std::find_if(std::begin(MainIds::kLinkControls), std::end(MainIds::kLinkControls), [&](int id) {
                return m_dlg->GetDlgItem(id)->objectName().toStdString() == name;
            }) != std::end(MainIds::kLinkControls);
        EXPECT_EQ(after.at(name), enabled && !linkControl) << name;
    }
}

TEST_F(PortConfigOverMainWindowTest, EnterOnDisconnectLeavesTheFocusWhereASecondEnterKeepsTheDialogOpen)
{
    OpenConnected();
    QWidget* focusAfterDisconnect = nullptr;
    QWidget* connect = nullptr;
    bool openAfterSecondEnter = false;
    WithPortConfig([&](CPortConfigDlg* dlg) {
        connect = dlg->GetDlgItem(PortConfigIds::kConnect);
        QWidget* disconnect = dlg->GetDlgItem(PortConfigIds::kDisconnect);
        disconnect->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(dlg->focusWidget(), disconnect);
        QTest::keyClick(disconnect, Qt::Key_Return);
        ASSERT_EQ(dlg->GetDlgItemText(PortConfigIds::kLinkState), "Disconnect");
        focusAfterDisconnect = dlg->focusWidget();
        if (focusAfterDisconnect)
            QTest::keyClick(focusAfterDisconnect, Qt::Key_Return);
        QTest::qWait(20);
        openAfterSecondEnter = dlg->isVisible();
        if (openAfterSecondEnter) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return m_dlg->GetDlgItemText(MainIds::kLinkState) == "Connected"; }, 5000));
        }
    });
    EXPECT_EQ(focusAfterDisconnect, connect);
    EXPECT_TRUE(openAfterSecondEnter) << "a second Enter does not close Port Config";
}

// What the button looks like with the keyboard focus and without it.
std::pair<QImage, QImage> WithAndWithoutFocus(QWidget* button, QWidget* elsewhere)
{
    button->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(button->hasFocus());
    const QImage focused = button->grab().toImage();
    elsewhere->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(button->hasFocus());
    return {focused, button->grab().toImage()};
}

TEST_F(PortConfigOverMainWindowTest, TheColourButtonsAndExitShowTheFocus)
{
    OpenConnected();  // the colour buttons want the link
    m_dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    QWidget* elsewhere = m_dlg->GetDlgItem(MainIds::kPortControl);
    for (int id : {MainIds::kCn1Color, MainIds::kCn2Color, MainIds::kCn3Color, MainIds::kCn4Color, MainIds::kExit}) {
        QWidget* button = m_dlg->GetDlgItem(id);
        SCOPED_TRACE(button->objectName().toStdString());
        const auto [focused, unfocused] = WithAndWithoutFocus(button, elsewhere);
        EXPECT_NE(focused, unfocused) << "the focus shows";
    }
}

}  // namespace
