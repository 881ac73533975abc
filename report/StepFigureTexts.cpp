/*
 * Formats the figures of one step into five fixed slots and returns early where the remaining
 * figures would have no meaning, which leaves their slots empty.
 */
#include "report/StepFigureTexts.h"

#include "monitor/AnalysisTexts.h"
#include "report/ReportTexts.h"

#include <cstdio>

namespace {

std::string Number(double v, int decimals = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

}  // namespace

std::array<std::string, 5> StepFigureTexts(const StepFigures& f)
{
    std::array<std::string, 5> out;
    // Set before the early returns, so the error RMS is given even without a step or a response
    // that follows it.
    out[4] = Number(f.errorRms, 2);
    if (!f.hasStep) {
        out[0] = kNoStepInRun;
        return out;
    }
    out[0] = Number(f.stepSize) + " at " + Number(f.stepTimeMs) + " ms";
    if (f.response != StepResponse::WithCommand) {
        out[1] = f.response == StepResponse::AgainstCommand ? kResponseAgainst : kResponseStill;
        return out;
    }
    out[1] = Number(f.overshootPercent, 1) + " %";
    out[2] = f.riseTimeMs ? Number(*f.riseTimeMs) + " ms" : kNotReached;
    out[3] = f.settlingTimeMs ? Number(*f.settlingTimeMs) + " ms" : kNotSettled;
    return out;
}
