#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// Deterministic filler: half noise (so deflate cannot shrink it to nothing),
// half text.
inline QByteArray benchData(qint64 size, std::uint64_t seed)
{
    QByteArray out(int(size), Qt::Uninitialized);
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (qint64 i = 0; i < size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const bool noise = (i / 4096) % 2 == 0;
        for (int k = 0; k < 8 && i + k < size; ++k)
            out[int(i + k)] = noise ? char(x >> (8 * k)) : char("update bench text "[(i + k) % 18]);
    }
    return out;
}

// A scratch folder in memory (tmpfs), so the disk's own speed and caching do
// not decide the figures; the temporary folder when there is none.
inline std::unique_ptr<QTemporaryDir> memoryScratch()
{
    if (QDir(QStringLiteral("/dev/shm")).exists()) {
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vantiro-bench-XXXXXX"));
        if (dir->isValid())
            return dir;
    }
    return std::make_unique<QTemporaryDir>();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? -1 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

struct Contender {
    const char* name;
    std::function<void()> prepare; // untimed, before each run
    std::function<bool()> work; // timed
    std::vector<double> seconds;
};

// Runs the contenders in turns, n rounds, the order flipped every round
// (A B, B A, ...), so a machine that gets busier or quieter during the
// benchmark weighs on both alike. false when a run failed.
inline bool interleave(int rounds, std::vector<Contender>& contenders)
{
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[round % 2 ? contenders.size() - 1 - k : k];
            c.prepare();
            QElapsedTimer t;
            t.start();
            if (!c.work()) {
                std::fprintf(stderr, "%s failed in round %d\n", c.name, round + 1);
                return false;
            }
            c.seconds.push_back(t.nsecsElapsed() / 1e9);
        }
    }
    return true;
}

// The ratio a / b of each round's two runs, which ran next to each other,
// as a median: steadier than the ratio of the medians on a busy machine.
inline double medianRoundRatio(const Contender& a, const Contender& b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.seconds.size() && i < b.seconds.size(); ++i)
        ratios.push_back(a.seconds[i] / b.seconds[i]);
    return median(ratios);
}

inline void printRuns(const Contender& c)
{
    std::printf("  %-8s median %.3f s  runs:", c.name, median(c.seconds));
    for (double s : c.seconds)
        std::printf(" %.3f", s);
    std::printf("\n");
}

inline bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}
