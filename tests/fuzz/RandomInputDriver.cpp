// Runs a fuzz target on a bounded number of random inputs from a fixed seed,
// where libFuzzer is not at hand: the same checks, under the sanitizers of
// the build. Usage: PROGRAM [RUNS] [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    const unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20261221UL;
    std::mt19937_64 random(seed);
    std::vector<uint8_t> input;
    for (long r = 0; r < runs; ++r) {
        input.resize(static_cast<size_t>(random() % 512));
        for (uint8_t& b : input)
            b = static_cast<uint8_t>(random());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld random inputs, seed %lu: no fault found\n", runs, seed);
    return 0;
}
