// The report's PDF as a reader takes it (pdftotext): what was not read says
// so and nothing stands in for it; the steps come with their figures and
// plots; the note and the name close it; every page is numbered.
#include "GuiTestSupport.h"
#include "report/ReportPdf.h"
#include "report/ReportRegisters.h"
#include "support/CommandRun.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Renders reports built by hand to PDF, turns them back into text with pdftotext and searches that
// for what a reader would see. PdfText() does the round trip, and Words() folds each run of white
// space into one space, so an expected string can span neighbouring table cells whatever the gaps
// between them. The tests need no drive, but pdftotext must be installed.
std::string Words(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // The cast matters: isspace is undefined for negative values, which bytes of UTF-8 text
        // can be where char is signed.
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// The PDF's text, and its page count.
std::string PdfText(const CommissioningReport& report, int& pages)
{
    guitest::EnsureGuiApplication();
    std::string pdf, why;
    EXPECT_TRUE(RenderReportPdf(report, pdf, why)) << why;
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    testsupport::ScratchDir dir;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before pdftotext opens it.
    std::ofstream(dir / "r.pdf", std::ios::binary) << pdf;
    const CommandRun text = RunCommand("pdftotext " + (dir / "r.pdf") + " -");
    EXPECT_EQ(text.status, 0) << text.out;
    // pdftotext ends each page with a form feed. They are counted in the raw output because
    // Words() turns them into spaces.
    pages = 0;
    for (char c : text.out)
        pages += c == '\f';
    return Words(text.out);
}

TEST(ReportPdf, ARegisterNotReadIsShownSoAndTheLampsAreLeftOut)
{
    DriveValues values{};
    // Each register gets a value of its own, 64 giving 1064 and 65 giving 1065, so a value shown
    // under the wrong register is noticed.
    for (int a : ReportAddresses())
        values[static_cast<size_t>(a)] = static_cast<int16_t>(a + 1000);
    // An empty optional stands for a register that was not read.
    values[kRegPp].reset();
    values[kRegRunStatus].reset();
    CommissioningReport report;
    report.header.date = "2026-12-21T17:11:52.905+01:00";
    report.header.program = "ardelctl 1.0";
    FillDriveSections(values, report);
    report.note = "Gains checked";
    report.engineer = "J. Smith";
    int pages = 0;
    const std::string text = PdfText(report, pages);

    EXPECT_NE(text.find("Pp 64 (0x40) not read Pd 65 (0x41) 1065"), std::string::npos) << text;
    EXPECT_NE(text.find("Pos Filtter 69 (0x45) 1069"), std::string::npos) << text;
    EXPECT_NE(text.find("Run status word, register 129 (0x81): not read"), std::string::npos) << text;
    EXPECT_EQ(text.find("Encoder Error"), std::string::npos) << text;
    EXPECT_EQ(text.find("1064"), std::string::npos) << "a value stands in for the one not read";
    const size_t note = text.find("Gains checked");
    EXPECT_NE(note, std::string::npos);
    EXPECT_GT(text.find("Commissioned by: J. Smith"), note);
    EXPECT_GE(pages, 2);
    EXPECT_NE(text.find("Page " + std::to_string(pages) + " of " + std::to_string(pages)), std::string::npos);
}

TEST(ReportPdf, EachStepHasItsFiguresAndAPlot)
{
    CommissioningReport report;
    ReportSteps steps;
    steps.file = "run.csv";
    steps.rows = 40;
    // The windows are 0 to 900, 1000 to 1900 and 2000 to 2900 ms, with steps of 48000, -48000 and
    // 48000.
    for (int i = 0; i < 3; ++i) {
        ReportStep s;
        s.fromMs = i * 1000;
        s.toMs = i * 1000 + 900;
        s.figures.hasStep = true;
        s.figures.stepSize = i % 2 == 0 ? 48000 : -48000;
        s.figures.stepTimeMs = i * 1000 + 300;
        s.figures.riseTimeMs = 247;
        s.figures.errorRms = 197.03;
        // Points 90 ms apart: zero for the first three, then the step from 270 ms into the window
        // on. The actual comes 2 ms later and reaches 98 %, 47040 of 48000.
        for (int k = 0; k < 10; ++k) {
            s.command.push_back({s.fromMs + k * 90, k < 3 ? 0.0 : s.figures.stepSize});
            s.actual.push_back({s.fromMs + k * 90 + 2, k < 3 ? 0.0 : s.figures.stepSize * 0.98});
        }
        // Makes the pair in the first pass and changes nothing later, so the steps already added
        // stay.
        steps.pairs.resize(1);
        steps.pairs[0].command = "Pos Cmd";
        steps.pairs[0].actual = "Real Pos";
        steps.pairs[0].steps.push_back(s);
    }
    steps.pairs[0].stepsLeftOut = 4;
    report.steps = steps;
    int pages = 0;
    const std::string text = PdfText(report, pages);
    EXPECT_NE(text.find("From run.csv (40 rows)."), std::string::npos) << text;
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(text.find("Step " + std::to_string(i) + " of Pos Cmd / Real Pos"), std::string::npos) << text;
    // The second step, i = 1: its time is 1000 + 300.
    EXPECT_NE(text.find("-48000 at 1300 ms"), std::string::npos) << text;
    // No settling time was set above, and the report has to say so in words between the rise time
    // and the RMS error.
    EXPECT_NE(text.find("247 ms not settled 197.03"), std::string::npos) << text;
    // The pair's heading, each step's title and each plot's legend name the actual.
    size_t named = 0;
    for (size_t at = 0; (at = text.find("Real Pos", at)) != std::string::npos; ++at)
        ++named;
    EXPECT_EQ(named, 1u + 3u + 3u) << text;
    // The third window's end, 2000 + 900; its last sample is already at 2812 ms.
    EXPECT_NE(text.find("2900 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("4 more steps in the run are not listed."), std::string::npos);
}

}  // namespace
