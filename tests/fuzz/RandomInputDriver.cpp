// Runs a fuzz target on a bounded number of random inputs from a fixed seed,
// where libFuzzer is not at hand: the same checks, under the sanitizers of
// the build. Usage: PROGRAM [RUNS] [SEED] [CORPUS_DIR]...
// Each file in the corpus folders is run as it is first, whatever its length;
// then half of the random inputs are those files with a few bytes changed,
// inserted or taken out, so that runs reach past the first syntax check.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The files of `dir`, in name order so that a run is the same everywhere.
std::vector<std::vector<uint8_t>> ReadCorpus(const std::string& dir)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<uint8_t>> files;
    for (const fs::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (paths.empty()) {
        std::fprintf(stderr, "corpus %s holds no files\n", dir.c_str());
        std::exit(1);
    }
    return files;
}

void Mutate(std::vector<uint8_t>& input, std::mt19937_64& random)
{
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
        const size_t at = input.empty() ? 0 : static_cast<size_t>(random() % input.size());
        const auto byte = static_cast<uint8_t>(random());
        switch (random() % 3) {
        case 0:
            if (!input.empty())
                input[at] = byte;
            break;
        case 1:
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), byte);
            break;
        default:
            if (!input.empty())
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    const unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20261221UL;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 3; i < argc; ++i)
        for (std::vector<uint8_t>& file : ReadCorpus(argv[i]))
            corpus.push_back(std::move(file));
    for (const std::vector<uint8_t>& file : corpus)
        LLVMFuzzerTestOneInput(file.data(), file.size());

    std::mt19937_64 random(seed);
    std::vector<uint8_t> input;
    for (long r = 0; r < runs; ++r) {
        if (!corpus.empty() && r % 2 == 1) {
            input = corpus[static_cast<size_t>(random() % corpus.size())];
            Mutate(input, random);
        } else {
            input.resize(static_cast<size_t>(random() % 512));
            for (uint8_t& b : input)
                b = static_cast<uint8_t>(random());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    if (corpus.empty())
        std::printf("%ld random inputs, seed %lu: no fault found\n", runs, seed);
    else
        std::printf("%zu corpus files and %ld random inputs, seed %lu: no fault found\n", corpus.size(), runs, seed);
    return 0;
}
