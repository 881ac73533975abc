/*
 * Turns the text of a box into a register value and gathers the boxes that fail into one message.
 * BadBoxesMessage runs each box through ParseRegisterText, so a caller that got an empty message
 * can parse the same texts again and count on a value.
 */
#include "params/RegisterText.h"

#include "params/ParamsTexts.h"

#include <cstdio>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<int32_t> ParseRegisterText(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end)
        return std::nullopt;
    // Kept without its sign and in 64 bits, because 32768 is only good with a minus: "-32768"
    // passes, while "32768" leaves the loop and fails the range check below.
    int64_t magnitude = 0;
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > -static_cast<int64_t>(kRegisterValueMin))
            return std::nullopt;  // already out of range; also keeps long texts from overflowing
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < kRegisterValueMin || value > kRegisterValueMax)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::string BadBoxesMessage(std::span<const BoxText> boxes)
{
    std::string lines;
    bool empty = false;
    for (const BoxText& box : boxes) {
        if (ParseRegisterText(box.text))
            continue;
        // True for a box of blanks as well; one such box is enough to add the hint at the end.
        empty = empty || box.text.find_first_not_of(" \t") == std::string::npos;
        lines += "\n";
        lines += box.label;
        lines += " \"";
        lines += box.text;
        lines += "\"";
    }
    if (lines.empty())
        return {};
    char head[160];
    std::snprintf(head, sizeof head, kBadBoxesFormat, static_cast<int>(kRegisterValueMin),
                  static_cast<int>(kRegisterValueMax));
    std::string message = head + lines;
    if (empty) {
        message += "\n";
        message += kEmptyBoxesHint;
    }
    return message;
}
