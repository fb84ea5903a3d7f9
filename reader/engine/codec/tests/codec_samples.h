/*
 * Appends random bytes, whole words or runs to one buffer until it reaches the wanted size and
 * then cuts it there, so a sample can end inside a word or a run.
 */
#pragma once
// Generated inputs for the codec tests and benchmarks: random bytes, text-like words and
// run-heavy data, each reproducible from a seed.

#include <QByteArray>
#include <cstdint>
#include <random>

namespace codec_samples {

enum class Kind { Random, Text, Runs };

inline QByteArray make(Kind kind, int size, uint32_t seed = 1) {
    // The C++ standard fixes the output of mt19937 for a given seed, and the code takes plain
    // remainders of it, so a failing sample can be made again on another platform.
    std::mt19937 rng(seed);
    QByteArray data;
    data.reserve(size);
    static const char* const words[] = {"the ",   "page ", "book ", "of ",     "and ",      "chapter ", "reader ",
                                        "link ",  "to ",   "a ",    "frame ",  "picture\n", "table ",   "text, ",
                                        "style ", "in ",   "font ", "colour ", "search ",   "print.\n"};
    while (data.size() < size) {
        switch (kind) {
            case Kind::Random:
                data.append(static_cast<char>(rng() & 0xFF));
                break;
            case Kind::Text:
                data.append(words[rng() % (sizeof words / sizeof words[0])]);
                break;
            case Kind::Runs: {
                // Runs last 1 to 300 bytes and use the values 0 to 3.
                const int length = static_cast<int>(rng() % 300) + 1;
                data.append(QByteArray(length, static_cast<char>(rng() % 4)));
                data.append(static_cast<char>(rng() & 0xFF));
                break;
            }
        }
    }
    data.truncate(size);
    return data;
}

}  // namespace codec_samples
