#pragma once
// A fuzz input as a command line. An input whose first byte is odd picks
// each argument from `choices`, a byte each (so options and values meet in
// every order); otherwise the bytes after the first are the arguments,
// split at NUL bytes. `program`, when given, is the first argument.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

template <size_t N>
std::vector<std::string> FuzzArguments(const uint8_t* data, size_t size, const char* const (&choices)[N],
                                       const char* program = nullptr)
{
    std::vector<std::string> args;
    if (program)
        args.emplace_back(program);
    if (size > 0 && (data[0] & 1)) {
        for (size_t i = 1; i < size; ++i)
            args.emplace_back(choices[data[i] % N]);
        return args;
    }
    std::string current;
    for (size_t i = size > 0 ? 1 : 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty())
        args.push_back(current);
    return args;
}
