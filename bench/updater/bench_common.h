#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdint>
#include <functional>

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

// Best of n runs, in seconds; prepare runs untimed before each.
inline double bestOf(int n, const std::function<void()> &prepare, const std::function<bool()> &work)
{
    double best = 1e30;
    for (int i = 0; i < n; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        if (!work())
            return -1;
        best = qMin(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

inline bool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}
