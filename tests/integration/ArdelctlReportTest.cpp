// ardelctl report as a user runs it: against the simulator program (the PDF
// read back with pdftotext, the JSON beside sweep --json), against a drive
// that stops answering half way, and with inputs that must be refused before
// anything is sent.
#include "link/DriveRegisters.h"
#include "link/RegisterTable.h"
#include "monitor/StepFigures.h"
#include "support/CommandRun.h"
#include "support/FaultDrive.h"
#include "support/ScratchDir.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ardelctl writes PDF only where it is built with Qt; JSON everywhere.
#ifdef ARDELCTL_WRITES_PDF
constexpr bool kWritesPdf = true;
#else
// When this is false, the PDF tests skip themselves and the lost-link and bad-input tests use the
// JSON form, so the file still builds and runs without Qt.
constexpr bool kWritesPdf = false;
#endif

using nlohmann::json;
using testsupport::ScratchDir;

// The arguments are pasted in as they are, so callers put shell quotes round a value that holds a
// blank, as --note 'Gains set' does.
std::string Ctl(const std::string& port, const std::string& args)
{
    return std::string(ARDELCTL_PATH) + " --port " + port + " " + args;
}

// A file that cannot be opened gives an empty string, not a failure here, so the caller's
// comparison is what reports it.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs of blanks (a no-break space too) and line ends as one blank: pdftotext
// gives each table cell on lines of its own and folds a label's double blank.
std::string Words(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A no-break space is the two bytes C2 A0 in UTF-8, and the length test keeps the
        // look-ahead inside the string. The casts matter where char is signed: the byte would be
        // negative, would never equal 0xC2, and must not go to isspace.
        const bool nbsp = i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC2 &&
                          static_cast<unsigned char>(text[i + 1]) == 0xA0;
        if (nbsp || std::isspace(static_cast<unsigned char>(text[i]))) {
            // Blanks at the start are dropped and a run at the end leaves one blank: "\n Run  0\n"
            // becomes "Run 0 ".
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            // Steps over the second byte of a no-break space, which would otherwise be copied out
            // as a stray byte in the next round.
            i += nbsp ? 1 : 0;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The "-" makes pdftotext write to standard output. A failure is recorded without ending the test,
// so the searches in the caller then fail as well.
std::string PdfText(const std::string& pdf)
{
    const CommandRun r = RunCommand("pdftotext " + pdf + " -");
    EXPECT_EQ(r.status, 0) << r.out;
    return Words(r.out);
}

// Registers that sweep reports as null are left out of the map. Callers therefore ask count()
// first or use at(), which throws for a missing address; operator[] would quietly give 0.
std::map<int, int> SweepValues(const std::string& port)
{
    const CommandRun sweep = RunCommand(Ctl(port, "sweep --json"));
    EXPECT_EQ(sweep.status, 0) << sweep.out;
    std::map<int, int> values;
    const json doc = json::parse(sweep.out);
    for (const json& r : doc["registers"])
        if (!r["value"].is_null())
            values[r["address"].get<int>()] = r["value"].get<int>();
    return values;
}

// The mask keeps the low 16 bits, so a negative register value prints as its two's complement:
// Hex(-5, 4) is "0xfffb". The digits argument is a least width, filled with zeros, as in Hex(6,
// 2), which is "0x06".
std::string Hex(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, static_cast<unsigned>(value) & 0xFFFFu);
    return text;
}

// The registers a screen shows in a group: the report's rows are these, no more and no fewer.
std::set<int> ScreenRegisters()
{
    // A set, so a register that belongs to two groups counts once and the comparison does not
    // depend on the order of the groups.
    std::set<int> out;
    for (RegisterGroup g : {RegisterGroup::GainPanel, RegisterGroup::PosLoop, RegisterGroup::VelLoop,
                            RegisterGroup::CurrentLoop, RegisterGroup::Threshold, RegisterGroup::SystemConfig})
        for (int a : GroupRegisters(g))
            out.insert(a);
    return out;
}

// A drive in Vel Control, Analog input, "Analog+CCW", External Control with
// the velocity filter on, and an overload: choices and lamps no default shows.
constexpr const char* kSetUpDrive = "--set 6=12 --set 7=4 --set 8=5 --fault over-load";

// The sweep and the report are two separate runs of ardelctl against one simulator, so this test
// relies on the compared registers, the run status among them, keeping their values between the
// two.
TEST(ArdelctlReport, TheJsonHoldsEveryScreenRegisterAsSweepReadsIt)
{
    SimProcess sim(kSetUpDrive);
    ASSERT_FALSE(sim.Path().empty());
    const std::map<int, int> swept = SweepValues(sim.Path());
    const CommandRun run = RunCommand(Ctl(sim.Path(), "report - --json --note 'Gains set' --by 'A. Engineer'"));
    ASSERT_EQ(run.status, 0) << run.out;
    const json doc = json::parse(run.out);

    EXPECT_EQ(doc["format"], "ardel-commissioning-report");
    EXPECT_EQ(doc["link"]["port"], sim.Path());
    EXPECT_EQ(doc["link"]["baud"], kDefaultBaud);
    EXPECT_EQ(doc["link"]["lineFormat"], "8N1");
    EXPECT_EQ(doc["link"]["slave"], 1);
    // Only a lower bound, so that requests beyond the screen registers, for a link check say, do
    // not break the test.
    EXPECT_GE(doc["link"]["statistics"]["answers"].get<int>(), static_cast<int>(ScreenRegisters().size()));
    EXPECT_EQ(doc["note"], "Gains set");
    EXPECT_EQ(doc["by"], "A. Engineer");

    std::vector<std::string> titles;
    std::set<int> reported;
    for (const json& g : doc["groups"]) {
        titles.push_back(g["title"]);
        for (const json& r : g["registers"]) {
            const int a = r["address"];
            SCOPED_TRACE("register " + std::to_string(a));
            reported.insert(a);
            // Stops the test before swept.at() below, which would throw if sweep had no value for
            // this register.
            ASSERT_TRUE(swept.count(a));
            EXPECT_EQ(r["value"], swept.at(a));
            EXPECT_FALSE(r["label"].get<std::string>().empty());
        }
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Gain", "Parameter Config: Pos Loop", "Parameter Config: Vel Loop",
                                                "Parameter Config: Current Loop", "Parameter Config: Threshold setting",
                                                "System Config"}));
    // Set equality fails both for a screen register the report leaves out and for one it adds.
    EXPECT_EQ(reported, ScreenRegisters());

    // The spellings of the settings are those ardelctl writes. Correcting one here alone would
    // make the comparison fail, and the PDF test looks for the same words.
    std::map<std::string, std::string> choices;
    for (const json& c : doc["systemConfig"])
        choices[c["setting"]] = c["choice"];
    EXPECT_EQ(choices, (std::map<std::string, std::string>{{"Control Mode", "Vel Control"},
                                                           {"Input", "Analog"},
                                                           {"Singal", "Analog+CCW"},
                                                           {"Servo Control", "External Control"},
                                                           {"Pos Fillter Enable", "not checked"},
                                                           {"Vel Filtter Enable", "checked"}}));

    const json& status = doc["runStatus"];
    EXPECT_EQ(status["value"], swept.at(kRegRunStatus));
    const int word = status["word"];
    EXPECT_NE(word & kRunStatusOverLoad, 0);
    // One lamp for Run and one for each fault bit, so a fault bit added to the table needs its
    // lamp in the report too.
    ASSERT_EQ(status["lamps"].size(), 1 + kRunStatusFaultBits.size());
    for (const json& lamp : status["lamps"]) {
        SCOPED_TRACE(lamp["name"].get<std::string>());
        const bool set = (word & lamp["bit"].get<int>()) != 0;
        // Run is good when set and a fault is good when clear, so a lamp is green when its bit and
        // its fault flag differ. Run set gives true != false, green; an overload gives true !=
        // true, red; a clear fault bit gives false != true, green.
        EXPECT_EQ(lamp["lamp"], set != lamp["fault"].get<bool>() ? "green" : "red");
    }
    // The loop above follows whatever lamps the report lists. These two lines pin a known one by
    // name and place, so a loop that agreed with a wrong bit table would not be enough.
    EXPECT_EQ(status["lamps"][4]["name"], "Over Load");
    EXPECT_EQ(status["lamps"][4]["lamp"], "red");
}

// The PDF has no fields to query, so the test turns it into one line of words and looks for the
// text that neighbouring table cells form together.
TEST(ArdelctlReport, ThePdfShowsEveryRegisterItsChoicesAndTheLamps)
{
    if (!kWritesPdf) {
        GTEST_SKIP() << "this ardelctl is built without Qt: JSON only";
    }
    SimProcess sim(kSetUpDrive);
    ScratchDir dir;
    const std::string pdf = (dir / "report.pdf");
    const CommandRun run =
        RunCommand(Ctl(sim.Path(), "report " + pdf + " --note 'Checked the limits' --by 'J. Smith'"));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::map<int, int> swept = SweepValues(sim.Path());
    const std::string text = PdfText(pdf);

    for (int a : ScreenRegisters()) {
        const RegisterInfo* entry = FindRegister(a);
        // Ends the test before entry is used below, should a group name an address that the
        // register table does not hold.
        ASSERT_NE(entry, nullptr);
        const int v = swept.at(a);
        // These three hold several choices in one value, so the report prints them as a hex word
        // followed by the unsigned decimal. The other registers are printed as a plain signed
        // number.
        const bool packed = a == kRegControlMode || a == kRegSignalMode || a == kRegServoFlags;
        // The text of a row after its label. Register 64 holding 5 gives "64 (0x40) 5"; a packed
        // register 6 holding 12 gives "6 (0x06) 0x000c (12)". The mask makes a packed -1 read
        // 65535 and not -1.
        const std::string cells = std::to_string(a) + " (" + Hex(a, 2) + ") " +
                                  (packed ? Hex(v, 4) + " (" + std::to_string(v & 0xFFFF) + ")" : std::to_string(v));
        for (const RegisterBox& box : entry->shown) {
            if (!box.label)
                continue;
            // The label is folded just as the PDF text was, or a double blank inside it would
            // never match.
            std::string label = Words(box.label);
            label.pop_back();  // the colon
            EXPECT_NE(text.find(label + " " + cells), std::string::npos) << label << " " << cells;
        }
        // A packed register is also looked for by its cells alone, so it is still checked when
        // none of its boxes has a label.
        if (packed) {
            EXPECT_NE(text.find(cells), std::string::npos) << cells;
        }
    }
    // Each string runs across cell borders, which works because Words turned the line ends between
    // cells into single blanks. A lamp row is name, bit number, mask, lamp and state: bit 4 has
    // the mask 0x0010 and bit 7 has 0x0080.
    for (const char* shown :
         {"Control Mode: Vel Control; Input: Analog", "Singal: Analog+CCW",
          "Servo Control: External Control; Pos Fillter Enable: not checked; Vel Filtter "
          "Enable: checked",
          "Run 0 (0x0001) ● green running", "Over Load 4 (0x0010) ● red FAULT",
          "Encoder Error 7 (0x0080) ● green no fault", "Checked the limits", "Commissioned by: J. Smith", "Page 1 of "})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;

    // Another reader draws it too.
    const CommandRun png = RunCommand("pdftoppm -png -r 50 -f 1 -l 1 " + pdf + " " + (dir / "page"));
    ASSERT_EQ(png.status, 0) << png.out;
    // pdftoppm adds the page number to the prefix, padded to the width of the document's page
    // count, so the name is page-1.png for a report of up to nine pages.
    const std::string image = ReadText((dir / "page-1.png"));
    // The first four bytes of the PNG signature. If the image could not be read the string is
    // empty, substr still gives "", and the check fails without throwing.
    EXPECT_EQ(image.substr(0, 4), "\x89PNG");
}

// The samples of one column of a monitor --output file between two times.
std::vector<TimedValue> Column(const std::string& csv, int column, double fromMs, double toMs)
{
    std::vector<TimedValue> out;
    std::istringstream lines(csv);
    std::string line;
    // Reads the header line and drops it, since its cells are names that stod would throw on.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        // Skips rows without a value in this column. getline yields no cell after a final comma,
        // so an empty last field shows up as a short row and an empty middle field as an empty
        // cell; both are caught here.
        if (static_cast<int>(cells.size()) <= column || cells[static_cast<size_t>(column)].empty())
            continue;
        // The second cell is the time in milliseconds. The length check above covers this access
        // for the columns used here, 2 and 3.
        const double t = std::stod(cells[1]);
        // Both ends belong to the window, so a sample that lies exactly on the border of two steps
        // is counted in each.
        if (t >= fromMs && t <= toMs)
            out.push_back({t, std::stod(cells[static_cast<size_t>(column)])});
    }
    return out;
}

// The test recomputes the figures from the recorded CSV with ComputeStepFigures and compares them
// with what ardelctl reports for the same file. The report's own fromMs and toMs choose the rows,
// so the two sides work on the same samples.
TEST(ArdelctlReport, EachStepOfARecordedRunIsMeasuredAsTheAnalysisViewMeasuresIt)
{
    if (!kWritesPdf) {
        GTEST_SKIP() << "this ardelctl is built without Qt: JSON only";
    }
    SimProcess sim;
    ScratchDir dir;
    const std::string csv = (dir / "run.csv");
    // Five seconds at a period of 20 ms allow about 250 rows. The run has to last long enough to
    // hold at least two steps of the simulator's move, as is required below.
    const CommandRun monitor =
        RunCommand(Ctl(sim.Path(), "monitor 'Pos Cmd' 'Real Pos' --period 20 --duration 5 --output " + csv));
    ASSERT_EQ(monitor.status, 0) << monitor.out;
    const CommandRun run = RunCommand(Ctl(sim.Path(), "report - --json --steps " + csv));
    ASSERT_EQ(run.status, 0) << run.out;
    const json steps = json::parse(run.out)["steps"];
    ASSERT_EQ(steps["pairs"].size(), 1u);
    const json& pair = steps["pairs"][0];
    EXPECT_EQ(pair["command"], "Pos Cmd");
    EXPECT_EQ(pair["actual"], "Real Pos");
    EXPECT_FALSE(pair["wholeRun"].get<bool>());
    // With fewer than two steps, the check that they alternate in direction would compare nothing.
    ASSERT_GE(pair["steps"].size(), 2u) << pair.dump(1);

    const std::string recorded = ReadText(csv);
    // Starts at 0 so that the first step passes the direction check, its product being 0. After
    // that the sizes must have opposite signs: 100 followed by -100 gives -10000, while two steps
    // the same way give a positive product and fail.
    double previousSize = 0;
    for (const json& step : pair["steps"]) {
        const double from = step["fromMs"], to = step["toMs"];
        SCOPED_TRACE("step from " + std::to_string(from));
        // Columns 2 and 3 are the command and the actual signal, in the order the monitor command
        // named them. The times must come through the JSON exactly, or a sample at the edge of the
        // window would be lost and the figures would differ.
        const StepFigures f = ComputeStepFigures(Column(recorded, 2, from, to), Column(recorded, 3, from, to));
        ASSERT_TRUE(f.hasStep);
        EXPECT_TRUE(step["hasStep"].get<bool>());
        EXPECT_DOUBLE_EQ(step["stepSize"].get<double>(), f.stepSize);
        EXPECT_DOUBLE_EQ(step["errorRms"].get<double>(), f.errorRms);
        // The rise time is optional, and reading an empty optional through * is undefined, so the
        // test stops here if there is none.
        ASSERT_TRUE(f.riseTimeMs.has_value());
        EXPECT_DOUBLE_EQ(step["riseTimeMs"].get<double>(), *f.riseTimeMs);
        EXPECT_EQ(step["command"].size(), Column(recorded, 2, from, to).size());
        // The move goes out and back: each step the other way.
        EXPECT_LT(previousSize * f.stepSize, 1e-9);
        previousSize = f.stepSize;
    }

    // The PDF is made from the same CSV. Finding the heading of step 2 shows that the report goes
    // on past the first step.
    const std::string pdf = (dir / "steps.pdf");
    ASSERT_EQ(RunCommand(Ctl(sim.Path(), "report " + pdf + " --steps " + csv)).status, 0);
    EXPECT_NE(PdfText(pdf).find("Step 2 of Pos Cmd / Real Pos"), std::string::npos);
}

// The drive stops answering after `answered` requests: at the link check, or
// in the middle of the report's reads.
class ReportOnALostLink : public ::testing::TestWithParam<int> {};

// Status 1 is the failure of a link, unlike the status 2 of refused input. Both output forms run
// against the same drive, and the count of answers is set once for the two.
TEST_P(ReportOnALostLink, LeavesNoFileBehind)
{
    FaultDrive drive;
    drive.Start();
    drive.StopAnsweringAfter(GetParam());
    ScratchDir dir;
    // Each entry is the file name with its option behind it, so putting the folder in front gives
    // the whole tail of the command line.
    for (const char* form : {"report.pdf", "report.json --json"}) {
        if (!kWritesPdf && std::string(form) == "report.pdf") {
            continue;
        }
        SCOPED_TRACE(form);
        // A short timeout keeps the wait for each missing answer small.
        const CommandRun run = RunCommand(Ctl(drive.Path(), std::string("--timeout 20 report ") + (dir / form)));
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find("ardelctl: "), std::string::npos) << run.out;
    }
    // Looks at the whole folder and not just at the report's name, so a half-written file under
    // another name is caught too.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a file was left in " << dir.Path();
    // Shows that the silence was really met: for 12 answered requests at least a 13th must have
    // been sent. Without this, a report that needed fewer requests could end the test without
    // testing a lost link.
    EXPECT_GT(drive.Requests().size(), static_cast<size_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Answered, ReportOnALostLink, ::testing::Values(0, 1, 12),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names; 12 becomes after12requests.
                             return "after" + std::to_string(info.param) + "requests";
                         });

struct BadInput {
    // Used as the test's name suffix, so it must be unique in the list and hold no blanks or
    // punctuation.
    std::string name;
    std::string csv;      // written to steps.csv when not empty
    std::string options;  // after "report DIR/report.pdf"
    std::string said;     // in the message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInput. Failures then show the case's name in place of the bytes of the struct.
void PrintTo(const BadInput& b, std::ostream* os)
{
    *os << b.name;
}

class ReportWithBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(ReportWithBadInput, IsRefusedBeforeAnythingIsSent)
{
    FaultDrive drive;
    drive.Start();
    ScratchDir dir;
    const BadInput& b = GetParam();
    if (!b.csv.empty()) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before ardelctl runs.
        std::ofstream((dir / "steps.csv")) << b.csv;
    }
    std::string options = b.options;
    // Puts the scratch folder in place of each DIR/, whose length is the 4. The loop ends because
    // the text put in does not contain DIR/ itself.
    for (size_t at; (at = options.find("DIR/")) != std::string::npos;)
        options.replace(at, 4, dir.Path() + "/");
    const std::string file = dir / (kWritesPdf ? "report.pdf" : "report.json");
    const CommandRun run = RunCommand(Ctl(drive.Path(), "report " + file + (kWritesPdf ? " " : " --json ") + options));
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find(b.said), std::string::npos) << run.out;
    // The drive keeps the requests it receives, so an empty list shows that the input was checked
    // before the first one was sent.
    EXPECT_TRUE(drive.Requests().empty()) << drive.Requests().size() << " requests sent";
    EXPECT_FALSE(std::filesystem::exists(file));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReportWithBadInput,
    ::testing::Values(BadInput{"MissingReference", "", "--reference DIR/none.json", "none.json: cannot be read"},
                      BadInput{"ReferenceNotAParameterFile", "time_ms,Pos Cmd\n", "--reference DIR/steps.csv",
                               "not used"},
                      BadInput{"MissingSteps", "", "--steps DIR/none.csv", "none.csv: cannot be read"},
                      BadInput{"StepsColumnNoSignal", "time_ms,Pos Cmd,Real Speed\n0,1,2\n", "--steps DIR/steps.csv",
                               "\"Real Speed\" is neither a time column nor a monitor signal"},
                      BadInput{"StepsCellNoNumber", "time_ms,Pos Cmd,Real Pos\n0,1,2\n20,x,2\n",
                               "--steps DIR/steps.csv", "line 3: Pos Cmd \"x\" is not a number"},
                      BadInput{"StepsRowShort", "time_ms,Pos Cmd,Real Pos\n0,1,2\n20,1\n", "--steps DIR/steps.csv",
                               "line 3: 2 fields; the header has 3"},
                      BadInput{"StepsTimeGoesBack", "time_ms,Pos Cmd,Real Pos\n20,1,2\n0,1,2\n",
                               "--steps DIR/steps.csv", "time_ms goes back in time"},
                      BadInput{"StepsWithoutAPair", "time_ms,Pos Cmd,Real Vel\n0,1,2\n", "--steps DIR/steps.csv",
                               "no samples of a command beside its actual signal"},
                      BadInput{"StepsAFolder", "", "--steps DIR/", "not a regular file"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

TEST(ArdelctlReport, AnExistingFileIsReplacedOnlyWithForce)
{
    SimProcess sim;
    ScratchDir dir;
    const std::string file = (dir / "report.json");
    // A text that is no report, so the comparison below shows that the refused run neither emptied
    // nor rewrote the file.
    std::ofstream(file) << "kept\n";
    const CommandRun kept = RunCommand(Ctl(sim.Path(), "report " + file + " --json"));
    EXPECT_EQ(kept.status, 2) << kept.out;
    EXPECT_NE(kept.out.find("exists already (--force replaces it)"), std::string::npos) << kept.out;
    EXPECT_EQ(ReadText(file), "kept\n");

    const CommandRun replaced = RunCommand(Ctl(sim.Path(), "report " + file + " --json --force"));
    EXPECT_EQ(replaced.status, 0) << replaced.out;
    EXPECT_EQ(json::parse(ReadText(file))["format"], "ardel-commissioning-report");

    // Without --json the report would be a PDF, and "-" is refused for that with status 2 whether
    // or not Qt is built in.
    const CommandRun noJson = RunCommand(Ctl(sim.Path(), "report -"));
    EXPECT_EQ(noJson.status, 2) << noJson.out;
    EXPECT_NE(noJson.out.find("report - needs --json"), std::string::npos) << noJson.out;
}

}  // namespace
