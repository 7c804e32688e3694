#pragma once
// Timing for the benchmarks: wall and processor time of a run, the median and
// spread of many, and the lines that compare the program with the least work
// its task needs (its floor), measured in the same rounds. Processor time is
// printed beside wall time because the machines are shared: wall time alone
// says as much about the neighbours as about the program.
#include <QString>
#include <functional>
#include <vector>

namespace bench {

// Processor time the process has used so far, in milliseconds.
double cpuMs();

// Wall and processor time of one run, in milliseconds.
struct Zeit {
    double wand = 0, cpu = 0;
};
Zeit messen(const std::function<void()> &f);

// Median, quartiles and range of a sample; all 0 for an empty one.
struct Verteilung {
    double median = 0, q1 = 0, q3 = 0, min = 0, max = 0;
};
Verteilung verteilung(std::vector<double> v);
double median(std::vector<double> v);
// The value below which the share q (0..1) of the sample lies.
double quantil(std::vector<double> v, double q);
// "median [q1-q3] (min-max)" with the given decimals.
QString text(const std::vector<double> &v, int stellen = 1);

// The wall or the processor times of a list of runs.
std::vector<double> feld(const std::vector<Zeit> &v, bool cpu);
// Median wall time of `runden` runs.
double medianMs(const std::function<void()> &f, int runden = 5);

// The rounds of one step: program and floor, each round measured back to back,
// so a noisy neighbour slows both sides of a ratio alike.
struct Reihe {
    std::vector<Zeit> programm, boden;
    void add(Zeit p, Zeit b);
    // Per-round ratio program/floor by wall or processor time.
    std::vector<double> verhaeltnisse(bool cpu) const;
};
// Runs program and floor alternately, `runden` rounds; the floor goes first in
// every other round, so neither side always finds the caches warm.
Reihe abwechselnd(int runden, const std::function<void()> &programm, const std::function<void()> &boden);

// Two lines, wall and cpu: medians of both sides and the per-round ratio,
// "median [quartiles] (range)", against the goal for the ratio (0: none) and a
// limit on the program's median (0: none); "MISSED" where a goal is not met.
// True when the processor-time line meets them.
bool bericht(const char *was, const Reihe &r, double ziel, const char *bodenName, double grenzeMs = 0);
// One line for a step with an absolute limit on the median wall time only. True when met.
bool bericht(const char *was, const std::vector<Zeit> &v, double grenzeMs);

// The line of a search measured per keystroke: processor time's median and 99th
// percentile against their goals (10 ms, 30 ms; by processor time, so the verdict
// does not flip with the machine's load), wall time beside it. True when met.
bool tastenBericht(const std::vector<Zeit> &zeiten);

} // namespace bench
