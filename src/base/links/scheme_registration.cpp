#include "scheme_registration.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Quoting of an Exec key argument: inside double quotes, backslash escapes
// '"', '`', '$' and '\'; '%' is doubled (it starts a field code).
QString quoteExecArgument(const QString& arg)
{
    QString out;
    for (QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        // Doubling '%' turns "/tmp/50%" into "/tmp/50%%".
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    // The desktop entry format escapes backslashes once more.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    // For example, /opt/my$app becomes "/opt/my\\$app": the shell-style escape "\$" has its
    // backslash doubled once more.
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QString schemeHandlerDesktopEntry(const QString& programPath)
{
    // %u is left outside the quotes for the launcher to replace with the link; NoDisplay keeps the
    // entry out of menus.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vantiro\n"
                          "Exec=%1 %u\n"
                          "MimeType=x-scheme-handler/brisko;\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n")
        .arg(quoteExecArgument(programPath));
}

QString registerSchemeHandler(const QString& programPath)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // An empty path means there is no applications folder or it could not be created.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    const QString name = QStringLiteral("vantiro-brisko-handler.desktop");
    const QString path = QDir(dir).filePath(name);
    const QByteArray text = schemeHandlerDesktopEntry(programPath).toUtf8();
    QFile existing(path);
    // An identical entry is left alone and xdg-mime is not run again, so repeated starts cost one
    // file read.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text)
        return path;
    existing.close();
    QSaveFile f(path);
    // commit replaces the file only after the whole text was written.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        qDebug().noquote() << "Failed to register the link handler: " + f.errorString();
        return {};
    }
    // Make it the default handler where the desktop's tool is there.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty())
        QProcess::startDetached(xdgMime, {QStringLiteral("default"), name, QStringLiteral("x-scheme-handler/brisko")});
    return path;
}
