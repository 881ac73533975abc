// The command line of a benchmark program, read with CLI11. Each program
// builds a CLI::App of its options and arguments, with what it does as the
// help's closing text, and hands it to ParseBenchCommandLine: --help and -h
// print the usage on stdout and end the program with status 0; anything it
// cannot take (an unknown option, a bad or missing value) prints why and the
// usage on stderr and ends it with status 2, before it runs anything.
#pragma once

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

namespace bench {

// A count from the command line, digits only; one below `least` is raised to it.
inline CLI::Option* AtLeast(CLI::Option* option, int least)
{
    return option->check(CLI::Range(0, INT_MAX).description(""))->check(CLI::Bound(least, INT_MAX).description(""));
}

// A count from `least` to `most`; any other is refused.
inline CLI::Option* Within(CLI::Option* option, int least, int most)
{
    return option->check(CLI::Range(least, most).description(""));
}

// Reads argv into app's options. The status to end the program with when it
// ends here (0 after the help, 2 after a command line it cannot take);
// nothing when it goes on.
inline std::optional<int> ParseBenchCommandLine(CLI::App& app, int argc, char** argv)
{
    app.get_formatter()->column_width(34);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s\n", app.help().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s: %s\n%s\n", app.get_name().c_str(), e.what(), app.help().c_str());
        return 2;
    }
    return std::nullopt;
}

}  // namespace bench
