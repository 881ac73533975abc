#pragma once
// Names for the cases of a table-driven test, made from what the case holds,
// so that a listing or a failure says which case it is: GoogleTest takes only
// letters, digits and underscores in a case's name.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace casenames {

// Text as a case name. Letters and digits are kept; a sign before a number
// becomes "minus" or "plus", a dash between two digits "to" (a range), '='
// "eq"; any other run of characters one underscore. Never empty.
inline std::string Identifier(std::string_view text)
{
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    auto gap = [&out] {
        if (!out.empty() && out.back() != '_')
            out += '_';
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool afterWord = i > 0 && alnum(text[i - 1]);
        const bool beforeDigit = i + 1 < text.size() && digit(text[i + 1]);
        if (alnum(c)) {
            out += c;
        } else if (c == '-' && beforeDigit && i > 0 && digit(text[i - 1])) {
            out += "to";
        } else if ((c == '-' || c == '+') && beforeDigit && !afterWord) {
            gap();
            out += c == '-' ? "minus" : "plus";
        } else if (c == '=') {
            gap();
            out += "eq_";
        } else {
            gap();
        }
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? "empty" : out;
}

// Text spelled out character by character, where each one counts (" 42" is
// not "42", "--1" not "-1"): letters and digits as they are, every other
// character by its name, between underscores. Never empty.
inline std::string Spelled(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += c;
            continue;
        }
        std::string name;
        switch (c) {
        case ' ':
            name = "space";
            break;
        case '-':
            name = "minus";
            break;
        case '+':
            name = "plus";
            break;
        case '.':
            name = "dot";
            break;
        case '_':
            name = "underscore";
            break;
        default: {
            static const char kDigits[] = "0123456789ABCDEF";
            const unsigned v = static_cast<unsigned char>(c);
            name = std::string("char") + kDigits[v >> 4] + kDigits[v & 0xFu];
        }
        }
        if (!out.empty() && out.back() != '_')
            out += '_';
        out += name + '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? "empty" : out;
}

// A command line's words as one name. A word with blanks at its ends says so
// (" 64" is not "64"); "-" and "--" are "dash" and "dash_dash", and a word of
// other signs only is spelled out.
template <typename Words>
std::string CommandWords(const Words& words)
{
    std::string out;
    for (std::string_view w : words) {
        std::string piece;
        if (!w.empty() && w.find_first_not_of('-') == w.npos) {
            for (size_t i = 0; i < w.size(); ++i)
                piece += i ? "_dash" : "dash";
        } else if (Identifier(w) == "empty") {
            piece = Spelled(w);
        } else {
            if (std::isspace(static_cast<unsigned char>(w.front())))
                piece += "space_";
            piece += Identifier(w);
            if (std::isspace(static_cast<unsigned char>(w.back())))
                piece += "_space";
        }
        out += (out.empty() ? "" : "_") + piece;
    }
    return out.empty() ? "no_arguments" : out;
}

// A line of words as a shell splits it at blanks.
inline std::string LineWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != line.npos) {
        const size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return CommandWords(words);
}

// Bytes as a case prints them: "01 03 00 40".
template <typename Bytes>
std::string HexBytes(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        const unsigned v = static_cast<unsigned>(b) & 0xFFu;
        if (!out.empty())
            out += ' ';
        out += kDigits[v >> 4];
        out += kDigits[v & 0xFu];
    }
    return out.empty() ? "(none)" : out;
}

}  // namespace casenames
