/*
 * Builds one JSON text from a commissioning report. Each helper returns the value for one part of
 * the report, and FormatReportJson puts those values under its top-level keys. The ordered JSON
 * type keeps keys as they are inserted, so the order of the statements is the order in the output.
 * An optional part that the report does not have is written as null under its key, so the
 * top-level keys are the same in each document. The helpers share no state and only read the
 * report.
 */
#include "report/ReportJson.h"

#include "report/ReportTexts.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// Only an empty optional becomes null; a value of 0 is a value and stays 0. Both branches are made
// Json because the conditional needs one type.
template <class T>
Json OrNull(const std::optional<T>& v)
{
    return v ? Json(*v) : Json(nullptr);
}

// An empty text counts as absent here. The note and the engineer's name do not pass through this,
// so they stay "" when empty.
Json OrNull(const std::string& text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

Json Header(const ReportHeader& h)
{
    const LinkCounts& c = h.link;
    // The three latency figures stand or fall together: with no latency counted, latencyMs is null
    // as a whole.
    Json statistics{
        {"requests", c.requests},
        {"repeats", c.repeats},
        {"answers", c.answers},
        {"exceptions", c.exceptions},
        {"crcErrors", c.crcErrors},
        {"unasked", c.unasked},
        {"latencyMs", c.latencies > 0
                          ? Json{{"min", c.latencyMinMs}, {"median", c.latencyMedianMs}, {"max", c.latencyMaxMs}}
                          : Json(nullptr)}};
    return {{"port", h.port},
            {"adapter", OrNull(h.adapter)},
            {"adapterStableName", OrNull(h.adapterStableName)},
            {"baud", h.baud},
            {"lineFormat", LineFormatName(h.format)},
            {"slave", h.slave},
            {"statistics", std::move(statistics)}};
}

Json Groups(const std::vector<ReportGroup>& groups)
{
    // Begun as an array so that an empty list comes out as []; a default Json would come out as
    // null.
    Json list = Json::array();
    for (const ReportGroup& g : groups) {
        Json registers = Json::array();
        for (const ReportRegister& r : g.registers) {
            Json entry{{"address", r.address}, {"label", r.label}, {"value", OrNull(r.value)}};
            if (!r.value)
                entry["unread"] = kNotRead;
            // A packed register is also given as its unsigned 16-bit word: a value of -1 has the
            // word 65535.
            if (r.packed && r.value)
                entry["word"] = static_cast<uint16_t>(*r.value);
            entry["meaning"] = OrNull(r.meaning);
            registers.push_back(std::move(entry));
        }
        list.push_back({{"title", g.title}, {"registers", std::move(registers)}});
    }
    return list;
}

Json Choices(const std::vector<ReportChoice>& choices)
{
    Json list = Json::array();
    for (const ReportChoice& c : choices)
        list.push_back({{"address", c.address}, {"setting", c.setting}, {"choice", c.choice}, {"shown", c.shown}});
    return list;
}

Json RunStatus(const ReportRunStatus& s)
{
    // The lamps the report holds are listed even when the word was not read; the PDF leaves its
    // lamp table out then.
    Json lamps = Json::array();
    for (const ReportLamp& l : s.lamps)
        lamps.push_back({{"name", l.name}, {"bit", l.bit}, {"lamp", l.green ? "green" : "red"}, {"fault", l.fault}});
    Json out{{"address", s.address}, {"value", OrNull(s.word)}};
    if (s.word)
        out["word"] = static_cast<uint16_t>(*s.word);
    else
        out["unread"] = kNotRead;
    out["lamps"] = std::move(lamps);
    return out;
}

// Null means that nothing was compared; a comparison without differences is an object whose
// differences are [].
Json Reference(const std::optional<ReportReference>& r)
{
    if (!r)
        return nullptr;
    Json differences = Json::array();
    for (const ReportDifference& d : r->differences)
        differences.push_back(
            {{"address", d.address}, {"name", OrNull(d.name)}, {"file", d.fileValue}, {"drive", d.driveValue}});
    return {{"file", r->file},
            {"fileDate", OrNull(r->fileDate)},
            {"fileProgram", OrNull(r->fileProgram)},
            {"compared", r->compared},
            {"differences", std::move(differences)}};
}

Json Samples(const std::vector<TimedValue>& samples)
{
    Json list = Json::array();
    for (const TimedValue& s : samples)
        list.push_back(Json::array({s.timeMs, s.value}));
    return list;
}

// A switch without a default lets the compiler warn when the enum gains a value; the last return
// is for a number outside the enum.
const char* ResponseName(StepResponse r)
{
    switch (r) {
    case StepResponse::WithCommand:
        return "with-command";
    case StepResponse::AgainstCommand:
        return "against-command";
    case StepResponse::NoMovement:
        return "no-movement";
    }
    return "";
}

Json Step(const ReportStep& s)
{
    const StepFigures& f = s.figures;
    Json out{{"fromMs", s.fromMs}, {"toMs", s.toMs}, {"hasStep", f.hasStep}};
    // Without a step these keys are left out altogether, while errorRms and the two curves below
    // are written in both cases.
    if (f.hasStep) {
        out["stepSize"] = f.stepSize;
        out["stepTimeMs"] = f.stepTimeMs;
        out["response"] = ResponseName(f.response);
        // Overshoot and times are given only for a response that went with the command. For the
        // other responses the keys stay and hold null, whatever the figures contain.
        const bool measured = f.response == StepResponse::WithCommand;
        out["overshootPercent"] = measured ? Json(f.overshootPercent) : Json(nullptr);
        out["riseTimeMs"] = measured ? OrNull(f.riseTimeMs) : Json(nullptr);
        out["settlingTimeMs"] = measured ? OrNull(f.settlingTimeMs) : Json(nullptr);
    }
    out["errorRms"] = f.errorRms;
    out["command"] = Samples(s.command);
    out["actual"] = Samples(s.actual);
    return out;
}

Json Steps(const std::optional<ReportSteps>& s)
{
    if (!s)
        return nullptr;
    Json pairs = Json::array();
    for (const ReportStepPair& p : s->pairs) {
        Json steps = Json::array();
        for (const ReportStep& step : p.steps)
            steps.push_back(Step(step));
        pairs.push_back({{"command", p.command},
                         {"actual", p.actual},
                         {"wholeRun", p.wholeRun},
                         {"steps", std::move(steps)},
                         {"stepsLeftOut", p.stepsLeftOut}});
    }
    return {{"file", s->file}, {"rows", s->rows}, {"pairs", std::move(pairs)}};
}

}  // namespace

std::string FormatReportJson(const CommissioningReport& report)
{
    // Starts as null and turns into an object with the first keyed assignment.
    Json doc;
    doc["format"] = kReportFormat;
    doc["version"] = kReportFormatVersion;
    doc["date"] = report.header.date;
    doc["program"] = report.header.program;
    doc["link"] = Header(report.header);
    doc["groups"] = Groups(report.groups);
    doc["systemConfig"] = Choices(report.systemConfig);
    doc["runStatus"] = RunStatus(report.runStatus);
    doc["reference"] = Reference(report.reference);
    doc["steps"] = Steps(report.steps);
    doc["note"] = report.note;
    doc["by"] = report.engineer;
    // Text from the command line or a file may hold bytes that are not UTF-8: replaced, never fatal.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}
