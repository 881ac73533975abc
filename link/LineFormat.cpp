/*
 * Turns parity words and names like "8N1" into LineFormat's codes and back. The short names go
 * through ParseParity for their middle letter, so both forms accept the same letters.
 */
#include "link/LineFormat.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for a negative char other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool ParseParity(const std::string& text, int& parity)
{
    const std::string t = Lower(text);
    if (t == "none" || t == "n")
        parity = kParityNone;
    else if (t == "even" || t == "e")
        parity = kParityEven;
    else if (t == "odd" || t == "o")
        parity = kParityOdd;
    else
        return false;
    return true;
}

const char* ParityName(int parity)
{
    // Any code but even and odd reads as "none", as in LineFormatName.
    return parity == kParityEven ? "even" : parity == kParityOdd ? "odd" : "none";
}

std::string LineFormatName(const LineFormat& format)
{
    const char parity = format.parity == kParityEven ? 'E' : format.parity == kParityOdd ? 'O' : 'N';
    return std::string("8") + parity + (format.stopBits == 2 ? "2" : "1");
}

bool ParseLineFormatName(const std::string& text, LineFormat& format)
{
    if (text.size() != 3 || text[0] != '8' || (text[2] != '1' && text[2] != '2'))
        return false;
    // Filled aside first, so a bad parity letter, as in "8X1", leaves `format` untouched.
    LineFormat f;
    if (!ParseParity(std::string(1, text[1]), f.parity))
        return false;
    f.stopBits = text[2] - '0';
    format = f;
    return true;
}
