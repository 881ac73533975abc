#pragma once
// The one check of what a box holds before it goes to the drive: a decimal
// integer that fits the 16-bit signed word every register holds. A box that
// fails is never written (not as 0, not as its low 16 bits).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr int32_t kRegisterValueMin = -32768;
inline constexpr int32_t kRegisterValueMax = 32767;

// The value of `text`: optional blanks, an optional sign, decimal digits,
// optional blanks; nullopt for anything else (empty included) and for a
// number outside kRegisterValueMin..kRegisterValueMax.
std::optional<int32_t> ParseRegisterText(std::string_view text);

// A box about to be written: its label as the screen shows it, and its text.
struct BoxText {
    std::string label;
    std::string text;
};

// Empty when every box holds a writable value; otherwise the message for the
// user, naming each bad box with its text and the allowed range.
std::string BadBoxesMessage(std::span<const BoxText> boxes);
