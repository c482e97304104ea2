// The installer family. Nothing is installed: what the UI asked for is
// journaled, and also written to install_calls.json in the state folder so
// that a test in another process can read it.
#include "core.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

void recordInstallCall(Core& core, const QJsonObject& call)
{
    const QString path = core.stateDir() + QStringLiteral("/install_calls.json");
    QJsonArray calls;
    QFile in(path);
    if (in.open(QIODevice::ReadOnly))
        calls = QJsonDocument::fromJson(in.readAll()).array();
    in.close();
    calls.append(call);
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(calls).toJson(QJsonDocument::Compact));
        out.commit();
    }
}

} // namespace

void registerInstallOps(OpRegistry& r)
{
    r.add("install_install_path", [](Core&, const Call&) { return CoreValue(QDir::homePath() + QStringLiteral("/Vantiro")); });
    r.add("install_show_run_without_install", [](Core&, const Call&) { return CoreValue(false); });
    r.add("install_install_me", [](Core& c, const Call& k) {
        recordInstallCall(c, QJsonObject {{QStringLiteral("op"), QStringLiteral("install_me")}, {QStringLiteral("options"), k.text(0)}, {QStringLiteral("path"), k.text(1)}});
        return CoreValue();
    });
    r.add("install_run_without_install", [](Core& c, const Call&) {
        recordInstallCall(c, QJsonObject {{QStringLiteral("op"), QStringLiteral("run_without_install")}});
        return CoreValue();
    });
}
