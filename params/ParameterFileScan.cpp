/*
 * Runs nlohmann-json's SAX parser over a text without building a document. The parser calls back
 * into a scan that keeps a stack of the open containers, from which it names the place of a
 * duplicate key or of too deep nesting. A duplicate key is recorded and the parse goes on, while a
 * syntax error or excess depth makes a callback return false, which ends the parse and becomes the
 * result.
 */
#include "params/ParameterFileScan.h"

#include "params/ParameterFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using Json = nlohmann::json;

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
    CScan(const std::string& text, std::vector<std::string>& errors) : m_text(text), m_errors(errors) {}

    bool null() override { return Element(); }
    bool boolean(bool) override { return Element(); }
    bool number_integer(number_integer_t) override { return Element(); }
    bool number_unsigned(number_unsigned_t) override { return Element(); }
    bool number_float(number_float_t, const string_t&) override { return Element(); }
    bool string(string_t&) override { return Element(); }
    bool binary(binary_t&) override { return Element(); }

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
        m_errors.push_back(what);
        return false;
    }

private:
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
        return true;
    }

    // Joins the position of each open container, outermost first: the second "b" in
    // {"a":[{},{"b":1,"b":2}]} gives "a[1].b".
    std::string Path() const
    {
        std::string path;
        for (const Frame& f : m_stack) {
            if (f.isArray) {
                if (f.index >= 0)
                    path += "[" + std::to_string(f.index) + "]";
            } else if (!f.key.empty()) {
                path += (path.empty() ? "" : ".") + f.key;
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
    std::vector<std::string>& m_errors;
    std::vector<Frame> m_stack;
};

}  // namespace

bool ScanParameterText(const std::string& text, std::vector<std::string>& errors)
{
    CScan scan(text, errors);
    bool readable = false;
    try {
        // The scan borrows both `text` and `errors`, so it must not outlive this call.
        readable = Json::sax_parse(text, &scan);
    } catch (const std::exception& e) {
        errors.push_back(std::string("cannot be read: ") + e.what());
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
