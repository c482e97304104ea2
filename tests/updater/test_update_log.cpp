/*
 * Tests the update log: the per-run file name built from a start time, the line format
 * logMessageHandler writes for each message type, the quoting qDebug streams add, rotation to a
 * ".1" copy past the size limit, whole lines from several threads, and a target folder that can't
 * be opened. Before every test, init points the log at a fresh temporary folder with setLogTarget.
 * Afterwards, cleanup removes the handler and clears the target, so each test reads only its own
 * lines through readLog. Tests that go through qDebug install logMessageHandler themselves and
 * take it off again before reading the file.
 */
#include "update_log.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TstUpdateLog : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test; resetting the pointer deletes the previous QTemporaryDir with its
    // folder, so no log file carries over between tests.
    void init()
    {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        setLogTarget(dir_->path(), QStringLiteral("update_test.log"), kLogSizeLimit);
    }
    void cleanup()
    {
        // The handler is taken off first so no later Qt message goes to a target that is about to
        // be cleared.
        qInstallMessageHandler(nullptr);
        // An empty folder, an empty name and a zero limit leave the log without a target until the
        // next init.
        setLogTarget(QString(), QString(), 0);
    }

    void fileNameFromStartTime_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("name");
        // The name is update_ followed by year, month, day, hour, minute and second, each
        // zero-padded: 31 Jan 2024 14:05:09 gives 20240131140509.
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 1, 31), QTime(14, 5, 9)) << "update_20240131140509.log";
        // Midnight checks that zero hours, minutes and seconds are still written as two digits
        // each.
        QTest::newRow("midnight") << QDateTime(QDate(2025, 12, 1), QTime(0, 0, 0)) << "update_20251201000000.log";
    }
    void fileNameFromStartTime()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, name);
        QCOMPARE(logFileNameFor(start), name);
    }

    void initLogUsesProgramFolderAndRunName()
    {
        // initLog replaces the temporary target set by init, so the path checked here lies in the
        // program folder.
        initLog();
        const QString path = logFilePath();
        QCOMPARE(QFileInfo(path).absolutePath(), QCoreApplication::applicationDirPath());
        // Fourteen digits, the start time in the same form logFileNameFor produces.
        QVERIFY(QRegularExpression(QStringLiteral("^update_\\d{14}\\.log$")).match(QFileInfo(path).fileName()).hasMatch());
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tag");
        QTest::newRow("debug") << int(QtDebugMsg) << "[Debug] ";
        QTest::newRow("info") << int(QtInfoMsg) << "[Info] ";
        QTest::newRow("warning") << int(QtWarningMsg) << "[Warning] ";
        QTest::newRow("critical") << int(QtCriticalMsg) << "[Critical] ";
    }
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, tag);
        logMessageHandler(QtMsgType(type), QMessageLogContext(), QStringLiteral("hello"));
        QMessageLogContext withContext("a.cpp", 42, "void f()", nullptr);
        logMessageHandler(QtMsgType(type), withContext, QStringLiteral("there"));
        const QList<QByteArray> lines = readLog().split('\n');
        QCOMPARE(lines.size(), 3); // two lines and the final line feed
        QVERIFY(lines.at(2).isEmpty());
        // The time is year.month.day hour:minute:second, written directly before the tag with
        // nothing between.
        const QString time = QStringLiteral("\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}");
        // escape keeps the brackets, colons and parentheses of the expected text literal inside
        // the expression.
        const QRegularExpression first("^" + time + QRegularExpression::escape(tag + "hello[file:][function:][line:0]") + "$");
        const QRegularExpression second("^" + time + QRegularExpression::escape(tag + "there[file:a.cpp][function:void f()][line:42]") + "$");
        QVERIFY2(first.match(QString::fromLocal8Bit(lines.at(0))).hasMatch(), lines.at(0).constData());
        QVERIFY2(second.match(QString::fromLocal8Bit(lines.at(1))).hasMatch(), lines.at(1).constData());
        // Lines end with a bare line feed, with no carriage return anywhere in the file.
        QVERIFY(!readLog().contains('\r'));
    }

    void debugStreamQuotesAndKeepsOneLine()
    {
        // Going through qDebug checks the text QDebug builds: a QString is quoted with its inner
        // quotes escaped, and a newline inside it becomes backslash-n, so the record stays on one
        // line.
        qInstallMessageHandler(logMessageHandler);
        // The plain C string stays unquoted; only the QString gets quotes, with its own quotes
        // escaped.
        qDebug() << "main program:" << QStringLiteral("\"/opt/my app/deskui\"");
        qDebug() << QStringLiteral("two\nlines");
        qInstallMessageHandler(nullptr);
        const QList<QByteArray> lines = readLog().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).endsWith("[Debug] main program: \"\\\"/opt/my app/deskui\\\"\"[file:][function:][line:0]"),
                 lines.at(0).constData());
        QVERIFY2(lines.at(1).endsWith("[Debug] \"two\\nlines\"[file:][function:][line:0]"), lines.at(1).constData());
    }

    void rotationBoundary_data()
    {
        QTest::addColumn<qint64>("existing");
        QTest::addColumn<bool>("rotates");
        // Going by the row names, 31457280 bytes is the limit: a file of exactly that size still
        // takes the new line, and one byte more makes it rotate.
        QTest::newRow("at the limit") << qint64(31457280) << false;
        QTest::newRow("one byte over") << qint64(31457281) << true;
    }
    void rotationBoundary()
    {
        QFETCH(qint64, existing);
        QFETCH(bool, rotates);
        QFile file(logFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(existing)); // sparse, so this is cheap
        file.close();
        // The five-byte "stale" copy shows whether rotation replaced the earlier .1 file or left
        // it alone.
        writeStaleOldCopy();

        logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("next"));

        const QFileInfo current(logFilePath());
        const QFileInfo old(logFilePath() + QStringLiteral(".1"));
        if (rotates) {
            QCOMPARE(old.size(), existing); // the earlier ".1" was replaced
            // Under 200 bytes means the new file holds only the single line just written.
            QVERIFY(current.size() < 200);
            QVERIFY(readLog().contains("[Debug] next"));
        } else {
            // Without rotation the line is appended to the existing file.
            QVERIFY(current.size() > existing);
            QCOMPARE(old.size(), qint64(5)); // untouched
        }
    }

    void linesOfSeveralThreadsNeverInterleave()
    {
        // Four threads each log 300 lines of 200 repeated letters, one letter per thread, so a
        // line that is broken or mixed with another fails the pattern or carries the wrong letter.
        qInstallMessageHandler(logMessageHandler);
        const int threads = 4;
        const int perThread = 300;
        QVector<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            workers << QThread::create([t] {
                // Thread 0 writes 'a' and thread 3 writes 'd', matching the [a-d] class in the
                // pattern below.
                const QString filler(200, QChar('a' + t));
                for (int i = 0; i < perThread; ++i)
                    qDebug().noquote() << QStringLiteral("T%1-%2-").arg(t).arg(i) + filler;
            });
            workers.last()->start();
        }
        for (QThread* w : workers) {
            // Each worker must end within 60 seconds, so a deadlock in the handler fails here
            // instead of hanging the run.
            QVERIFY(w->wait(60000));
            delete w;
        }
        qInstallMessageHandler(nullptr);
        const QList<QByteArray> lines = readLog().split('\n');
        // 4 × 300 = 1200 lines, plus the empty piece after the final line feed.
        QCOMPARE(lines.size(), threads * perThread + 1);
        // The captured letter followed by \2{199} requires exactly 200 equal letters, and the
        // anchors make any extra text from another thread fail.
        const QRegularExpression shape(QStringLiteral(
            "^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}\\[Debug\\] T(\\d)-\\d+-([a-d])\\2{199}\\[file:\\]\\[function:\\]\\[line:0\\]$"));
        QVector<int> counts(threads, 0);
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const auto match = shape.match(QString::fromLatin1(lines.at(i)));
            QVERIFY2(match.hasMatch(), lines.at(i).constData());
            const int t = match.captured(1).toInt();
            // The letter must belong to the thread named at the start of the line, which catches
            // text from two threads joined into one line.
            QCOMPARE(match.captured(2).at(0).unicode(), ushort('a' + t));
            ++counts[t];
        }
        // Each thread's 300 lines must all be there, none lost or doubled.
        for (int c : counts)
            QCOMPARE(c, perThread);
    }

    void unwritableFolderLosesTheLineOnly()
    {
        // The folder is never created, so the file can't be opened; the handler must return and
        // leave no file behind.
        setLogTarget(dir_->path() + QStringLiteral("/missing/folder"), QStringLiteral("x.log"), kLogSizeLimit);
        logMessageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("lost"));
        QVERIFY(!QFile::exists(logFilePath()));
    }

private:
    QByteArray readLog() const
    {
        QFile f(logFilePath());
        // An absent or unreadable file reads as empty, so the comparison that follows fails rather
        // than this helper.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes a five-byte .1 file before logging, whatever the row.
    void writeStaleOldCopy()
    {
        QFile old(logFilePath() + QStringLiteral(".1"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale");
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(TstUpdateLog)
#include "test_update_log.moc"
