// Makes ardelctl's bash completion from its template: the monitor's signals
// ("Pos Cmd" as pos-cmd, any of the forms ardelctl takes) and the baud rates
// come from the signal catalogue and the baud list, so that a signal or a rate
// added there is offered without an edit here.
//
//   ardel-completion-words TEMPLATE OUTPUT
#include "link/DriveRegisters.h"
#include "link/MonitorSignal.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// "Torque Current Cmd" -> "torque-current-cmd"
std::string Word(const char* name)
{
    std::string word;
    for (const char* c = name; *c; ++c)
        word += *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return word;
}

std::string SignalWords()
{
    std::string words;
    for (const SignalInfo& s : kSignals)
        if (s.signal != MonitorSignal::None)
            words += (words.empty() ? "" : " ") + Word(s.name);
    return words;
}

std::string BaudRates()
{
    std::string rates;
    for (int baud : kBaudRates)
        rates += (rates.empty() ? "" : " ") + std::to_string(baud);
    return rates;
}

bool Replace(std::string& text, const std::string& key, const std::string& value)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    text.replace(at, key.size(), value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    std::string completion = text.str();
    if (!in || !Replace(completion, "@SIGNAL_WORDS@", SignalWords()) ||
        !Replace(completion, "@BAUD_RATES@", BaudRates())) {
        std::fprintf(stderr, "%s: cannot read %s, or it lacks @SIGNAL_WORDS@ or @BAUD_RATES@\n", argv[0], argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << completion;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
