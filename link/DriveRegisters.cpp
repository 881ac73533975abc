/*
 * Joins the offered baud rates, in list order, with commas between.
 */
#include "link/DriveRegisters.h"

std::string BaudRateListText()
{
    std::string text;
    for (int baud : kBaudRates) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(baud);
    }
    return text;
}
