// Extraction of a zip of about 2,000 files and 300 MiB: the updater's whole
// extraction (path checks, extraction into staging, signature check, flush,
// journal, move into place, per-file log lines) beside `7z x`, both on
// memory (tmpfs), in interleaved runs. Printed: the medians and the time
// ratio updater/7z (lower is better; target <= 1.10). BENCH_SMOKE=1, the
// test suite's smoke run, extracts 3 MiB in 40 files (and the signed
// programs) instead: it shows that the bench runs and prints its table, its
// figures measure nothing.
#include "bench_common.h"
#include "update_log.h"
#include "zip_archive_extracter.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 15;
    auto dir = memoryScratch();
    const QString content = dir->filePath(QStringLiteral("content"));
    const bool smoke = qEnvironmentVariableIntValue("BENCH_SMOKE") == 1;
    const int files = smoke ? 40 : 2000;
    const qint64 mib = smoke ? 3 : 300;
    const qint64 each = mib * 1024 * 1024 / files;
    for (int i = 0; i < files; ++i) {
        const QString path = content + QStringLiteral("/d%1/file%2.dat").arg(i % 40).arg(i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(benchData(each, std::uint64_t(i)));
    }
    // A few signed programs, so the signature check has work to do.
    runTool(QStringLiteral("openssl"), {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out", dir->filePath("signer.key")});
    runTool(QStringLiteral("openssl"), {"pkey", "-in", dir->filePath("signer.key"), "-pubout", "-out", dir->filePath("signer.pem")});
    for (int i = 0; i < 8; ++i) {
        const QString program = content + QStringLiteral("/bin/tool%1").arg(i);
        QDir().mkpath(QFileInfo(program).absolutePath());
        QFile::copy(QStringLiteral("/bin/ls"), program);
        runTool(QStringLiteral("openssl"), {"dgst", "-sha256", "-sign", dir->filePath("signer.key"), "-out", program + ".sig", program});
    }
    const QString archive = dir->filePath(QStringLiteral("pack.zip"));
    QProcess zip;
    zip.setWorkingDirectory(content);
    zip.setStandardOutputFile(QProcess::nullDevice());
    zip.start(QStringLiteral("zip"), {"-q", "-r", "-6", archive, "."});
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        return 1;
    QDir(content).removeRecursively();

    // Per-file log lines go to a log file, as in the program.
    setLogTarget(dir->path(), QStringLiteral("bench.log"), kLogSizeLimit);
    qInstallMessageHandler(logMessageHandler);
    const QString out = dir->filePath(QStringLiteral("out"));
    auto fresh = [&] {
        QDir(out).removeRecursively();
        QDir().mkpath(out + QStringLiteral("/update"));
        QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), out + QStringLiteral("/7z.so"));
        QFile::link(archive, out + QStringLiteral("/update/updatePack.zip"));
        QFile::remove(dir->filePath(QStringLiteral("bench.log")));
    };
    std::vector<Contender> contenders {
        {"7z x", fresh, [&] { return runTool(QStringLiteral("7z"), {"x", "-y", "-bd", QStringLiteral("-o") + out, archive}); }, {}},
        {"updater", fresh, [&] {
             ZipArchiveExtracter extracter(out + QStringLiteral("/update/updatePack.zip"), out);
             extracter.setProgramFolder(out);
             extracter.setSignerKeyPath(dir->filePath(QStringLiteral("signer.pem")));
             bool ok = false;
             QObject::connect(&extracter, &ZipArchiveExtracter::signalSuccess, [&] { ok = true; });
             QObject::connect(&extracter, &ZipArchiveExtracter::signalFail,
                              [](const QString& m) { std::fprintf(stderr, "%s\n", qPrintable(m)); });
             extracter.extract();
             return ok;
         },
         {}},
    };
    if (!interleave(rounds, contenders))
        return 1;
    QDir(out).removeRecursively();
    const double tool = median(contenders[0].seconds);
    const double ours = median(contenders[1].seconds);
    std::printf("extract %d files, %lld MiB, %d interleaved rounds, on tmpfs\n", files + 16, mib, rounds);
    printRuns(contenders[0]);
    printRuns(contenders[1]);
    std::printf("  time ratio updater/7z = %.2f (lower is better; target <= 1.10)\n", ours / tool);
    std::printf("  the same, median of the rounds' own ratios = %.2f\n", medianRoundRatio(contenders[1], contenders[0]));
    return 0;
}
