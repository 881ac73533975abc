// Every dialog template against its header of control ids: each controlId of
// the .ui file has a name in the header, and each named id is in the .ui file.
#include "app/AboutDlgIds.h"
#include "app/CompareDlgIds.h"
#include "app/PortConfigDlgIds.h"
#include "app/ServoMainDlgIds.h"
#include "params/CurrentLoopPageIds.h"
#include "params/ParamConfigDlgIds.h"
#include "params/PosLoopPageIds.h"
#include "params/ProgressDlgIds.h"
#include "params/RunStatusDlgIds.h"
#include "params/SystemConfigDlgIds.h"
#include "params/ThresholdPageIds.h"
#include "params/VelLoopPageIds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <set>
#include <span>
#include <string>

namespace {

// The span only points at a header's kAll table, so that table must outlive the test parameters
// built from it.
struct Template {
    const char* file;
    std::span<const ControlIdName> ids;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe the
// parameter in its output.
void PrintTo(const Template& t, std::ostream* os)
{
    *os << t.file << " with " << t.ids.size() << " control ids";
}

// The controlId numbers of a .ui file, each with the objectName of its widget.
std::multiset<int> ControlIdsOf(const std::string& path, std::string& error)
{
    // A multiset keeps repeated ids, which lets the test tell an id used twice from one used once.
    std::multiset<int> ids;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path;
        return ids;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("property") ||
            xml.attributes().value("name") != QLatin1String("controlId"))
            continue;
        // The value sits in a number element nested in the property, so the reader moves on to the
        // next one. This relies on each controlId being stored as a number. The atEnd check ends
        // the search on truncated or malformed XML.
        while (!xml.atEnd() && !(xml.isStartElement() && xml.name() == QLatin1String("number")))
            xml.readNext();
        ids.insert(xml.readElementText().toInt());
    }
    // A parse error also ends the loops above, and the ids read so far are still returned, so the
    // caller has to check error before using them.
    if (xml.hasError())
        error = path + ": " + xml.errorString().toStdString();
    return ids;
}

class ControlIds : public ::testing::TestWithParam<Template> {};

TEST_P(ControlIds, TemplateAndHeaderNameTheSameControls)
{
    const Template& t = GetParam();
    std::string error;
    const std::multiset<int> inUi = ControlIdsOf(std::string(ARDEL_RESOURCES_DIR) + "/" + t.file, error);
    ASSERT_TRUE(error.empty()) << error;
    // Without this, a template with no ids would pass against an empty table, since both loops
    // below would have nothing to compare.
    ASSERT_FALSE(inUi.empty()) << t.file;

    std::multiset<int> named;
    for (const ControlIdName& n : t.ids)
        named.insert(n.id);
    // Each occurrence is visited, so an id found twice in the template has a count of 2 and is
    // reported on both visits.
    for (int id : inUi) {
        EXPECT_EQ(named.count(id), 1u) << t.file << ": controlId " << id << " has no name, or more than one";
        EXPECT_EQ(inUi.count(id), 1u) << t.file << ": controlId " << id << " is used twice";
    }
    // The reverse direction catches names whose control is gone from the template, which the loop
    // above cannot see.
    for (const ControlIdName& n : t.ids)
        EXPECT_EQ(inUi.count(n.id), 1u) << t.file << ": " << n.name << " = " << n.id << " is not in the template";
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ControlIds,
    ::testing::Values(
        Template{"ServoMainDlg.ui", MainIds::kAll}, Template{"PortConfigDlg.ui", PortConfigIds::kAll},
        Template{"ProgressDlg.ui", ProgressIds::kAll}, Template{"AboutDlg.ui", AboutIds::kAll},
        Template{"CompareDlg.ui", CompareIds::kAll}, Template{"SystemConfigDlg.ui", SystemConfigIds::kAll},
        Template{"ParamConfigDlg.ui", ParamConfigIds::kAll}, Template{"PosLoopPage.ui", PosLoopIds::kAll},
        Template{"VelLoopPage.ui", VelLoopIds::kAll}, Template{"CurrentLoopPage.ui", CurrentLoopIds::kAll},
        Template{"ThresholdPage.ui", ThresholdIds::kAll}, Template{"RunStatusDlg.ui", RunStatusIds::kAll}),
    [](const ::testing::TestParamInfo<Template>& info) {
        // Test names may not contain a dot, so the extension is cut: "PosLoopPage.ui" becomes
        // "PosLoopPage". The results must also be unique within the suite.
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

}  // namespace
