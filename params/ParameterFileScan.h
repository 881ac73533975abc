#pragma once
// The first pass over a parameter file's text: JSON syntax, numbers that do
// not fit any number type, nesting deeper than a parameter file ever is, keys
// given twice in one object (which the document model would silently fold),
// and anything but whitespace after the document (a NUL byte included, which
// the parser alone would take for the end of the text). Streams over the text once and keeps only the open containers, so
// that a hostile file costs no more than its own length. Qt-free.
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
