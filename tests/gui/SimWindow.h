#pragma once
// The main window on a simulated drive over a pseudo-terminal, for the
// window tests, and the plot's right-click menu item by item.
#include "link/DriveLink.h"
#include "app/ServoMainDlg.h"
#include "app/ServoMainDlgIds.h"
#include "platform/qt/QtMessageSink.h"
#include "sim/SimDrive.h"
#include "sim/SimDriveServer.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <memory>
#include <string>

namespace guitest {

class SimWindow {
protected:
    ~SimWindow() { CloseWindow(); }

    // The window on a simulated drive that answers, connected within `waitMs`.
    void OpenConnected(int waitMs = 5000)
    {
        m_server = std::make_unique<SimDriveServer>(m_drive);
        const std::string path = m_server->OpenPty();
        ASSERT_FALSE(path.empty());
        m_server->Start();
        m_link->SetPreferredPorts({path});
        OpenWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_dlg->GetDlgItemText(MainIds::kLinkState) == "Connected"; }, waitMs));
    }
    // The window on whatever ports the link is given (none: no port opens).
    void OpenWindow()
    {
        m_dlg = std::make_unique<CServoMainDlg>(*m_link);
        m_boxes.Watch(m_dlg.get());
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->show();
    }
    // The window first, then the link it uses, then the drive.
    void CloseWindow()
    {
        if (m_dlg)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_link.reset();
        m_server.reset();
    }

    // Opens the plot's menu and looks for the item `text`: whether it is
    // enabled (a failure when the menu lacks it); with `choose`, the menu
    // closes and the item is chosen when enabled.
    bool PlotMenuItem(const QString& text, bool choose)
    {
        bool enabled = false, found = false;
        QAction* chosen = nullptr;
        ActWhen whenShown([&] { return m_dlg->Monitor().CurveMenu() != nullptr; },
                          [&] {
                              QMenu* menu = m_dlg->Monitor().CurveMenu();
                              for (QAction* a : menu->actions()) {
                                  if (a->text() != text)
                                      continue;
                                  found = true;
                                  enabled = a->isEnabled();
                                  if (choose && enabled)
                                      chosen = a;
                              }
                              menu->close();
                              if (chosen)
                                  chosen->trigger();
                          });
        QWidget* plot = m_dlg->GetDlgItem(MainIds::kCurve);
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(30, 30), plot->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(plot, &click);
        EXPECT_TRUE(whenShown.Done());
        EXPECT_TRUE(found) << "the plot's menu has " << text.toStdString();
        return enabled;
    }

    MessageBoxRecorder m_boxes;
    SimDrive m_drive;
    std::unique_ptr<SimDriveServer> m_server;
    std::unique_ptr<CDriveLink> m_link = std::make_unique<CDriveLink>(QtMessageSink::Instance());
    std::unique_ptr<CServoMainDlg> m_dlg;
};

}  // namespace guitest
