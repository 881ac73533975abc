#include "params/ParameterFileScan.h"

#include "params/ParameterFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <set>

namespace {

using Json = nlohmann::json;

// Hands the text to the parser a byte at a time and counts the bytes taken, so
// that the scan knows where the document ended.
class CCountedBytes {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CCountedBytes(const char* at, std::size_t* taken) : m_at(at), m_taken(taken) {}
    reference operator*() const { return *m_at; }
    CCountedBytes& operator++()
    {
        ++m_at;
        ++*m_taken;
        return *this;
    }
    CCountedBytes operator++(int)
    {
        CCountedBytes was = *this;
        ++*this;
        return was;
    }
    bool operator==(const CCountedBytes& other) const { return m_at == other.m_at; }
    bool operator!=(const CCountedBytes& other) const { return m_at != other.m_at; }

private:
    const char* m_at;
    std::size_t* m_taken;
};

bool IsJsonWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where in the document the scan stands, for the faults it finds.
struct Frame {
    bool isArray = false;
    // Starts at -1 so that the first element becomes 0; Path() leaves a negative index out.
    long index = -1;
    std::string key;
    std::set<std::string> keys;
};

class CScan : public nlohmann::json_sax<Json> {
public:
    CScan(const std::string& text, const std::size_t& taken, std::vector<std::string>& errors)
        : m_text(text), m_taken(taken), m_errors(errors)
    {
    }

    bool null() override { return Value(false); }
    bool boolean(bool) override { return Value(false); }
    bool number_integer(number_integer_t) override { return Value(true); }
    bool number_unsigned(number_unsigned_t) override { return Value(true); }
    bool number_float(number_float_t, const string_t&) override { return Value(true); }
    bool string(string_t&) override { return Value(false); }
    bool binary(binary_t&) override { return Value(false); }

    bool start_object(std::size_t) override { return Open(false); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& val) override
    {
        Frame& f = m_stack.back();
        // Stored before the duplicate check, because Path() ends with this key when it names the
        // fault.
        f.key = val;
        if (!f.keys.insert(val).second)
            m_errors.push_back(Path() + ": duplicate key");
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override
    {
        // Once the document is whole, the parser looks only for the end of the text.
        if (m_ended) {
            TrailingBytes(m_end);
            return false;
        }
        // The parser takes a NUL byte for the end of the text: a fault at or
        // after one is that byte.
        if (const auto nul = m_text.find('\0'); nul < position) {
            m_errors.push_back(PlaceOf(nul + 1) + "a NUL byte at offset " + std::to_string(nul));
            return false;
        }
        std::string what = ex.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 7: ..." names its place;
        // "[json.exception.out_of_range.406] number overflow parsing '1e400'" does not.
        if (const auto at = what.find("parse error at "); at != std::string::npos) {
            what = what.substr(at + std::strlen("parse error at "));
        } else {
            if (const auto tag = what.find("] "); what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos)
                what = what.substr(tag + 2);
            what = PlaceOf(position) + what;
        }
        m_errors.push_back(ShortQuote(what));
        return false;
    }

    // The parser quotes what it read ("...; last read: '<text>'", then maybe
    // "; expected <token>"; "number overflow parsing '<text>'"), which may be
    // most of the file: cut to what a fault shows.
    static std::string ShortQuote(const std::string& what)
    {
        std::size_t open = std::string::npos;
        for (const char* before : {"; last read: '", "number overflow parsing '"})
            if (const auto at = what.find(before); at != std::string::npos) {
                open = at + std::strlen(before);
                break;
            }
        if (open == std::string::npos)
            return what;
        std::size_t close = what.rfind("'; expected ");
        if (close == std::string::npos || close < open)
            close = what.size() > open && what.back() == '\'' ? what.size() - 1 : std::string::npos;
        if (close == std::string::npos)
            return what;
        return what.substr(0, open) + ShownFileText(what.substr(open, close - open)) + what.substr(close);
    }

    // The fault of text after the document: the first byte from `from` on
    // that is not whitespace, a NUL byte among them.
    void TrailingBytes(std::size_t from)
    {
        std::size_t at = std::min(from, m_text.size());
        while (at < m_text.size() && IsJsonWhitespace(m_text[at]))
            ++at;
        m_errors.push_back(PlaceOf(at + 1) + "bytes after the end of the document at offset " + std::to_string(at));
    }

    // Where the document ended, once it has.
    bool Ended() const { return m_ended; }
    std::size_t End() const { return m_end; }

private:
    // A value that is not a list or an object: where it stands alone, the document.
    bool Value(bool isNumber)
    {
        Element();
        if (m_stack.empty()) {
            // A number is known to end only at the byte after it, which the
            // parser has taken; a fault after the document means there was one.
            m_ended = true;
            m_end = isNumber && m_taken > 0 ? m_taken - 1 : m_taken;
        }
        return true;
    }

    bool Element()
    {
        if (!m_stack.empty() && m_stack.back().isArray)
            ++m_stack.back().index;
        return true;
    }

    bool Open(bool isArray)
    {
        // Counted in the parent before the depth check, so that Path() points at the refused
        // container. A ninth nested array finds 8 frames open and is reported as "document"
        // followed by eight "[0]".
        Element();
        if (static_cast<int>(m_stack.size()) >= kMaxParameterFileNesting) {
            const std::string where = Path();
            m_errors.push_back((where.empty() || where[0] == '[' ? "document" + where : where) +
                               ": nested deeper than " + std::to_string(kMaxParameterFileNesting) + " levels");
            return false;
        }
        m_stack.push_back({isArray, -1, {}, {}});
        return true;
    }

    bool Close()
    {
        if (!m_stack.empty())
            m_stack.pop_back();
        if (m_stack.empty()) {
            m_ended = true;
            m_end = m_taken;  // just after the closing bracket
        }
        return true;
    }

    std::string Path() const
    {
        std::string path;
        for (const Frame& f : m_stack) {
            if (f.isArray) {
                if (f.index >= 0)
                    path += "[" + std::to_string(f.index) + "]";
            } else if (!f.key.empty()) {
                path += (path.empty() ? "" : ".") + ShownFileText(f.key);
            }
        }
        return path;
    }

    // "line 2, column 14: ", as the library's own syntax errors say it.
    std::string PlaceOf(std::size_t position) const
    {
        const size_t end = std::min(position, m_text.size());
        size_t line = 1, lineStart = 0;
        for (size_t i = 0; i < end; ++i)
            if (m_text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        return "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart) + ": ";
    }

    const std::string& m_text;
    const std::size_t& m_taken;  // bytes the parser has taken
    std::vector<std::string>& m_errors;
    std::vector<Frame> m_stack;
    bool m_ended = false;
    std::size_t m_end = 0;
};

}  // namespace

bool ScanParameterText(const std::string& text, std::vector<std::string>& errors)
{
    std::size_t taken = 0;
    CScan scan(text, taken, errors);
    bool readable = false;
    try {
        readable = Json::sax_parse(CCountedBytes(text.data(), &taken), CCountedBytes(text.data() + text.size(), &taken),
                                   &scan);
    } catch (const std::exception& e) {
        errors.push_back(std::string("cannot be read: ") + e.what());
        return false;
    }
    // The parser stops at a NUL byte as at the end of the text: whatever
    // follows the document up to the real end must be whitespace too.
    if (readable && scan.Ended() && text.find('\0') != std::string::npos) {
        scan.TrailingBytes(scan.End());
        return false;
    }
    return readable;
}

std::string ParameterFileTooLargeText()
{
    // Integer division: the present limit of 1048576 bytes prints as 1 MB, and a limit that is no
    // whole number of MB would be rounded down.
    return "larger than " + std::to_string(kMaxParameterFileBytes / (1024 * 1024)) + " MB (" +
           std::to_string(kMaxParameterFileBytes) + " bytes), the most a parameter file may be";
}

std::string ShownFileText(const std::string& text, std::size_t chars)
{
    // Where each character starts: a byte that is not a UTF-8 continuation byte.
    const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t count = 0, keep = text.size();
    const std::size_t kept = chars >= 3 ? chars - 3 : 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!starts(text[i]))
            continue;
        if (count == kept)
            keep = i;
        if (++count > chars)
            return text.substr(0, keep) + "...";
    }
    return text;
}
