// The box for long texts: its text scrolls in a box of fixed size, so that
// its OK button stays on the screen however many lines it shows.
#include "platform/qt/QtTextBox.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Widgets can't be built before a QApplication exists, so the suite sets one up once, ahead of the
// first test.
class TextBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { guitest::EnsureGuiApplication(); }
};

// The same size limits hold for both lengths: a box that grew with its text could pass with one
// line but not with 20000.
TEST_F(TextBoxTest, KeepsItsSizeAndItsOkButtonWhateverTheLength)
{
    for (int lines : {1, 20000}) {
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QString("registers[%1] (address 64): duplicate of registers[0]\n").arg(i);
        // With a null parent no other widget deletes the dialog, so the unique_ptr owns it and
        // each pass starts with a fresh one.
        const std::unique_ptr<QDialog> dlg = CreateTextBox(text, "Load parameters", nullptr);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        EXPECT_EQ(dlg->windowTitle(), "Load parameters");
        EXPECT_LE(dlg->height(), 480) << lines;
        EXPECT_LE(dlg->width(), 800) << lines;

        auto* area = dlg->findChild<QPlainTextEdit*>("text");
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->isReadOnly());
        EXPECT_EQ(area->toPlainText(), text);
        auto* buttons = dlg->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        // isVisible() stays true for a button clipped by the dialog's edge, so its rectangle,
        // mapped from its parent's to the dialog's coordinates, must also lie inside.
        EXPECT_TRUE(dlg->rect().contains(QRect(ok->mapTo(dlg.get(), QPoint(0, 0)), ok->size()))) << lines;
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_FALSE(dlg->isVisible());
    }
}

}  // namespace
