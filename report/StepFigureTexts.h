#pragma once
// A step's figures as the analysis view writes them in its table: the step
// and its time, the overshoot in %, rise and settling times in ms, the error
// RMS; what could not be measured in the view's words. Qt-free.
#include "monitor/StepFigures.h"

#include <array>
#include <string>

// In the order of kStepFigureNames; "" for a figure that is not given.
std::array<std::string, 5> StepFigureTexts(const StepFigures& f);
