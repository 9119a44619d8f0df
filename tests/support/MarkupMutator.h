#pragma once
// Seeded damage for definition texts: the kinds of faults that hand editing,
// a bad merge or a text editor in the wrong encoding leave in an overlay
// file. The generator is a fixed algorithm over std::mt19937, so a seed
// names the same damage on every run and a failing seed can be replayed.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

class MarkupMutator {
public:
    explicit MarkupMutator(uint32_t seed) : rng_(seed) {}

    // 0 .. n-1 (n > 0).
    size_t Below(size_t n) { return static_cast<size_t>(rng_() % n); }
    bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }

    // One damage step inside a line: byte deleted, duplicated or swapped,
    // a mark-up character inserted, a multi-byte character cut in half,
    // a huge or extreme number, a counter reference, or the line made very long.
    std::string MutateLine(std::string line);
    // 1 .. maxSteps damage steps.
    std::string MutateLine(std::string line, int maxSteps);
    // A line made up from mark-up characters, digits, names and text.
    std::string RandomLine();

    // Damage to a whole file: the line steps above on random lines, plus
    // lines deleted, duplicated or swapped, a header's "#" dropped or added,
    // line ends changed and the file cut short.
    std::string MutateFile(const std::string& file, int steps);

private:
    std::mt19937 rng_;
};

// The lines of a text (line ends removed; a trailing CR is kept).
std::vector<std::string> SplitLines(const std::string& text);
