/*
 * Times callables by the wall clock and the process CPU clock, summarises samples by nearest-rank
 * quantiles, and prints verdict lines. messen produces Zeit values that callers collect in vectors
 * or a Reihe; feld picks one clock out of them, verteilung and quantil summarise, and the bericht
 * functions combine these into printed lines whose return value tells whether the goal was met.
 * Every summary sorts its own copy, so callers' vectors keep their order.
 */
#include "bench/support/messung.h"

#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace bench {

double cpuMs()
{
    timespec t{};
    // CLOCK_PROCESS_CPUTIME_ID counts the CPU time of all the process's threads, so work handed to
    // other threads is counted as well.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Zeit messen(const std::function<void()> &f)
{
    QElapsedTimer t;
    const double c0 = cpuMs();
    t.start();
    f();
    // Braced initialisers are evaluated left to right, so the wall time is read before the second
    // CPU reading.
    return {double(t.nsecsElapsed()) / 1e6, cpuMs() - c0};
}

double quantil(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank on the sorted copy: with 5 values and q 0.99, 0.99*4 = 3.96 rounds to index 4,
    // the maximum. Clamping makes any q outside 0..1 pick the minimum or the maximum.
    return v[size_t(std::lround(std::clamp(q, 0.0, 1.0) * double(v.size() - 1)))];
}

Verteilung verteilung(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    // With 4 values the median is v[lround(1.5)] = v[2], the upper middle value, not the mean of
    // the two middle ones.
    auto at = [&](double q) { return v[size_t(std::lround(q * double(v.size() - 1)))]; };
    return {at(0.5), at(0.25), at(0.75), v.front(), v.back()};
}

double median(std::vector<double> v) { return verteilung(std::move(v)).median; }

QString text(const std::vector<double> &v, int stellen)
{
    const Verteilung d = verteilung(v);
    return QStringLiteral("%1 [%2-%3] (%4-%5)")
        .arg(d.median, 0, 'f', stellen)
        .arg(d.q1, 0, 'f', stellen)
        .arg(d.q3, 0, 'f', stellen)
        .arg(d.min, 0, 'f', stellen)
        .arg(d.max, 0, 'f', stellen);
}

std::vector<double> feld(const std::vector<Zeit> &v, bool cpu)
{
    std::vector<double> r;
    r.reserve(v.size());
    for (const Zeit &z : v)
        r.push_back(cpu ? z.cpu : z.wand);
    return r;
}

double medianMs(const std::function<void()> &f, int runden)
{
    std::vector<Zeit> v;
    for (int i = 0; i < runden; ++i)
        v.push_back(messen(f));
    return median(feld(v, false));
}

void Reihe::add(Zeit p, Zeit b)
{
    programm.push_back(p);
    boden.push_back(b);
}

std::vector<double> Reihe::verhaeltnisse(bool cpu) const
{
    std::vector<double> q;
    // Pairs beyond the shorter vector are ignored, and rounds whose floor took no measurable time
    // are dropped, so the ratio list can be shorter than the rounds.
    for (size_t i = 0; i < programm.size() && i < boden.size(); ++i) {
        const double b = cpu ? boden[i].cpu : boden[i].wand;
        if (b > 0)
            q.push_back((cpu ? programm[i].cpu : programm[i].wand) / b);
    }
    return q;
}

Reihe abwechselnd(int runden, const std::function<void()> &programm, const std::function<void()> &boden)
{
    Reihe r;
    for (int i = 0; i < runden; ++i) {
        Zeit p, b;
        if (i % 2 == 0) {
            p = messen(programm);
            b = messen(boden);
        } else {
            b = messen(boden);
            p = messen(programm);
        }
        r.add(p, b);
    }
    return r;
}

bool bericht(const char *was, const Reihe &r, double ziel, const char *bodenName, double grenzeMs)
{
    bool erreicht = true;
    for (bool cpu : {false, true}) {
        const Verteilung q = verteilung(r.verhaeltnisse(cpu));
        const double p = median(feld(r.programm, cpu));
        // A median ratio above ziel, or a program median at or above grenzeMs, marks the line
        // missed; a goal of 0 disables its test.
        const bool verfehlt = (ziel > 0 && q.median > ziel) || (grenzeMs > 0 && p >= grenzeMs);
        // the verdict by processor time: it does not flip with the machine's load
        if (cpu && verfehlt)
            erreicht = false;
        QStringList ziele;
        if (ziel > 0)
            ziele << QStringLiteral("<= %1").arg(ziel, 0, 'f', 1);
        if (grenzeMs > 0)
            ziele << QStringLiteral("< %1 ms").arg(grenzeMs);
        const QString goal = ziele.isEmpty() ? QString() : QStringLiteral(" (goal %1)").arg(ziele.join(", "));
        std::printf("%-46s %-4s program %8.1f ms  %-6s %8.1f ms  ratio %.2f [%.2f-%.2f] (%.2f-%.2f)%s%s\n",
                    was, cpu ? "cpu" : "wall", p, bodenName, median(feld(r.boden, cpu)), q.median, q.q1, q.q3,
                    q.min, q.max, qPrintable(goal), verfehlt ? "  MISSED" : "");
    }
    return erreicht;
}

bool bericht(const char *was, const std::vector<Zeit> &v, double grenzeMs)
{
    const Verteilung w = verteilung(feld(v, false));
    const double c = median(feld(v, true));
    // Strict comparison: a median equal to the limit counts as missed.
    const bool erreicht = w.median < grenzeMs;
    std::printf("%-46s wall %8.1f ms [%.1f-%.1f]  cpu %8.1f ms  (goal < %.0f ms)%s\n", was, w.median, w.q1,
                w.q3, c, grenzeMs, erreicht ? "" : "  MISSED");
    return erreicht;
}

bool tastenBericht(const std::vector<Zeit> &zeiten)
{
    const std::vector<double> wand = feld(zeiten, false), cpu = feld(zeiten, true);
    // With few samples the 99th percentile lands on the maximum, e.g. 50 samples: 0.99*49 = 48.51
    // rounds to index 49.
    const double m = quantil(cpu, 0.5), p99 = quantil(cpu, 0.99);
    const bool ok = m < 10 && p99 < 30;
    std::printf(
        "keystrokes: %lld; cpu median %.2f ms, 99%% %.2f ms, max %.2f ms; wall median %.2f ms, 99%% %.2f "
        "ms (goal by cpu: median < 10 ms, 99%% < 30 ms): %s\n",
        static_cast<long long>(cpu.size()), m, p99, quantil(cpu, 1.0), quantil(wand, 0.5),
        quantil(wand, 0.99), ok ? "ok" : "TOO SLOW");
    return ok;
}

} // namespace bench
