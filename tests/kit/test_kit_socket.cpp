// Where the kit's socket lives: in a folder only this user can enter.
#include "kit_host.h"
#include "kit_native.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Each test points XDG_RUNTIME_DIR at a fresh owner-only temporary folder before a KitHost
// listens, then checks where the socket ended up.
class TestKitSocket : public QObject {
    Q_OBJECT
private slots:
    void openFolderIsNotUsed()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Set before the host is made, so the host built below sees this temporary folder and not
        // the real runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // Someone made the usual folder readable and enterable by others.
        const QString usual = runtime.path() + QStringLiteral("/vantiro-kit-") + QString::number(::getuid());
        // This is the folder the host would pick by its usual name, made beforehand with mode 0755
        // so that group and others can read and enter it.
        QVERIFY(QDir().mkpath(usual));
        ::chmod(QFile::encodeName(usual).constData(), 0755);

        KitHost host(KitNative::instance());
        QVERIFY(host.listen());
        const QString name = host.serverName();
        QVERIFY2(!name.startsWith(usual + QLatin1Char('/')), qPrintable(name));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), &st), 0);
        // Masking with 077 keeps only the group and other bits: a 0700 folder gives 0, while the
        // 0755 folder made above would give 055 and fail here.
        QCOMPARE(int(st.st_mode & 077), 0);
        QCOMPARE(st.st_uid, ::getuid());
        QCOMPARE(int(::stat(QFile::encodeName(name).constData(), &st)), 0);
        QCOMPARE(int(st.st_mode & 077), 0); // the socket itself is the user's only
    }

    void privateFolderIsUsed()
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        KitHost host(KitNative::instance());
        QVERIFY(host.listen());
        // With nothing made beforehand, the socket is placed under the runtime folder with the
        // vantiro-kit- prefix.
        QVERIFY(host.serverName().startsWith(runtime.path() + QStringLiteral("/vantiro-kit-")));
    }
};

QTEST_GUILESS_MAIN(TestKitSocket)
#include "test_kit_socket.moc"
