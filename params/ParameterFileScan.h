#pragma once
// The first pass over a parameter file's text: JSON syntax, numbers that do
// not fit any number type, nesting deeper than a parameter file ever is, keys
// given twice in one object (which the document model would silently fold),
// and anything but whitespace after the document (a NUL byte included, which
// the parser alone would take for the end of the text). Streams over the text once and keeps only the open containers,
// so that a hostile file costs no more than its own length. Qt-free.
#include <cstddef>
#include <string>
#include <vector>

// A parameter file nests three deep (document, list, register); this leaves
// room for a value given as a list or object, which is then reported as a
// wrong type rather than as nesting.
inline constexpr int kMaxParameterFileNesting = 8;

// Appends one line per fault to `errors`. False when the text is not a JSON
// document the checker may look at (syntax, an overflowing number, nesting);
// duplicate keys are faults but leave the document readable.
bool ScanParameterText(const std::string& text, std::vector<std::string>& errors);

// The fault of a file beyond kMaxParameterFileBytes, by its text or its size.
std::string ParameterFileTooLargeText();

// Text taken from a file into a fault (a key, a value, what the parser last
// read) is cut to this many characters, the last three "...", so that a
// hostile file cannot fill a terminal or a box with one name.
inline constexpr std::size_t kShownFileTextChars = 80;

// `text` (UTF-8) as a fault shows it: whole when it has at most `chars`
// characters, else its first `chars` - 3 and "...". Never cuts a character
// in two.
std::string ShownFileText(const std::string& text, std::size_t chars = kShownFileTextChars);
