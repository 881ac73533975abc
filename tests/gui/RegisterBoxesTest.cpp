// The register table's boxes against the dialog templates: each box the
// table puts on a screen is an edit box of that screen's template, labelled
// as the table says, and each edit box of the pages is one of the table's.
#include "link/RegisterTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <set>
#include <string>

namespace {

// Parses the screens' .ui forms and compares them with the register table in both directions,
// without making a window. Read() reduces a form to a Template, and the tests hold that against
// BoxesOn() for the same screen. The first test goes from the table to the forms, the second from
// the forms of four pages back to the table.
struct Template {
    std::set<int> editIds;         // controlIds of the QLineEdit widgets
    std::set<std::string> labels;  // texts of the QLabel widgets
    // Empty after a full read; otherwise the sets may be empty or partial, so the tests check it
    // first.
    std::string error;
};

Template Read(const std::string& form)
{
    Template t;
    const std::string path = std::string(ARDEL_RESOURCES_DIR) + "/" + form + ".ui";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        t.error = "cannot read " + path;
        return t;
    }
    QXmlStreamReader xml(&file);
    // Widgets nest, so the last entry tells whose property is being read: after a QLabel inside a
    // QWidget ends, it is the QWidget again.
    std::vector<QString> classes;  // of the widgets open around the reader
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("widget"))
            classes.pop_back();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("widget")) {
            classes.push_back(xml.attributes().value("class").toString());
            continue;
        }
        if (xml.name() != QLatin1String("property") || classes.empty())
            continue;
        const QString property = xml.attributes().value("name").toString();
        if (classes.back() == QLatin1String("QLineEdit") && property == QLatin1String("controlId")) {
            // The value is the text of an element inside the property, so the reader steps into
            // that first.
            xml.readNextStartElement();
            t.editIds.insert(xml.readElementText().toInt());
        } else if (classes.back() == QLatin1String("QLabel") && property == QLatin1String("text")) {
            xml.readNextStartElement();
            t.labels.insert(xml.readElementText().toStdString());
        }
    }
    // atEnd() is also true after a parse error, so leaving the loop does not prove that the whole
    // form was read.
    if (xml.hasError())
        t.error = path + ": " + xml.errorString().toStdString();
    return t;
}

TEST(RegisterBoxes, EachBoxOfTheTableIsALabelledEditBoxOfItsTemplate)
{
    size_t boxes = 0;
    // Screen value 0 is left out, and the forms of screens without boxes are never opened.
    for (int s = 1; s < kRegisterScreenCount; ++s) {
        const auto screen = static_cast<RegisterScreen>(s);
        if (BoxesOn(screen).empty())
            continue;
        const Template t = Read(FormOf(screen));
        ASSERT_TRUE(t.error.empty()) << t.error;
        ASSERT_FALSE(t.editIds.empty()) << FormOf(screen);
        for (const ScreenBox& b : BoxesOn(screen)) {
            ++boxes;
            EXPECT_EQ(t.editIds.count(b.boxId), 1u)
                << FormOf(screen) << ": no edit box " << b.boxId << " for register " << b.address;
            EXPECT_EQ(t.labels.count(b.label), 1u) << FormOf(screen) << ": no label \"" << b.label << "\"";
        }
    }
    // Keeps the loops from passing without checking anything. Adding a box to the table or
    // removing one means changing this number.
    EXPECT_EQ(boxes, 36u);
}

TEST(RegisterBoxes, EveryEditBoxOfAPageShowsARegisterOfTheTable)
{
    for (RegisterScreen screen : {RegisterScreen::PosLoopPage, RegisterScreen::VelLoopPage,
                                  RegisterScreen::CurrentLoopPage, RegisterScreen::ThresholdPage}) {
        const Template t = Read(FormOf(screen));
        ASSERT_TRUE(t.error.empty()) << t.error;
        std::set<int> inTable;
        for (const ScreenBox& b : BoxesOn(screen))
            inTable.insert(b.boxId);
        // Comparing whole sets fails on an id missing from either side.
        EXPECT_EQ(t.editIds, inTable) << FormOf(screen);
    }
}

}  // namespace
