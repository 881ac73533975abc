// The program's resources and what it sets up with them before its first window.
#include "app/AppResources.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QImage>

namespace {

TEST(AppResourcesTest, ImagesLoadFromTheCompiledInResources)
{
    guitest::EnsureGuiApplication();
    InitAppResources();
    EXPECT_FALSE(LoadAppIcon().isNull());
    for (int id : {IDB_LAMP_ON, IDB_LAMP_OFF}) {
        const QPixmap lamp = LoadLampBitmap(id);
        EXPECT_EQ(lamp.size(), QSize(12, 12)) << id;
    }
    EXPECT_TRUE(LoadLampBitmap(IDR_MAINFRAME).isNull());
}

// Without a desktop's icon theme the theme lookup is skipped; the message
// boxes still show the style's own icons.
TEST(AppResourcesTest, MessageBoxesKeepTheirIconsWithoutADesktopIconTheme)
{
    guitest::EnsureGuiApplication();
    const QString theme = QIcon::themeName();
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeName(QStringLiteral("hicolor"));  // what Qt falls back to on a bare X server
    InitAppResources();
    for (auto icon : {QMessageBox::Warning, QMessageBox::Information}) {
        QMessageBox box(icon, QStringLiteral("caption"), QStringLiteral("Not Found Port"), QMessageBox::Ok);
        const QImage image = box.iconPixmap().toImage();
        ASSERT_GE(image.width(), 16) << icon;
        EXPECT_NE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0) << icon;
    }
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(paths);
}

}  // namespace
