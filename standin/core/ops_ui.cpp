// Small UI needs: versions, the double-click time, textures, keyboard
// layouts and the translation of UI texts.
#include "core.h"
#include "ui_texts.h"

#include <QHash>

namespace {

using S = Core::StoreId;

qint64 versionNumber(const QString& version)
{
    // Three parts of up to three digits each; missing parts count as 0.
    const QStringList parts = version.split(QLatin1Char('.'));
    qint64 n = 0;
    for (int i = 0; i < 3; ++i) {
        const qint64 part = i < parts.size() ? parts.at(i).toLongLong() : 0;
        n = n * 1000 + qBound<qint64>(0, part, 999);
    }
    return n;
}

} // namespace

void registerUiOps(OpRegistry& r)
{
    r.add("translate", [](Core&, const Call& k) {
        return CoreValue(uiText(k.text(0), k.text(1)));
    });
    r.add("version_to_number", [](Core&, const Call& k) { return CoreValue(versionNumber(k.text(0))); });
    r.add("get_double_click_time", [](Core&, const Call&) { return CoreValue(CoreValue::Int32 {500}); });
    r.add("main_start_grab_keyboard", [](Core&, const Call&) { return CoreValue(false); });
    // Frames go through the UI's texture sink only when asked for.
    r.add("main_use_texture_render",
          [](Core&, const Call&) { return CoreValue(qEnvironmentVariableIntValue("TESSARO_TEXTURE_RENDER") == 1); });
    r.add("get_next_texture_key", [](Core& c, const Call&) {
        const int key = c.runtime().value(QStringLiteral("texture_key"), QStringLiteral("0")).toInt();
        c.runtime().insert(QStringLiteral("texture_key"), QString::number(key + 1));
        return CoreValue(CoreValue::Int32 {key});
    });
    r.add("get_local_kb_layout_type",
          [](Core& c, const Call&) { return CoreValue(c.store(S::Local).text(QStringLiteral("kb_layout_type"))); });
    // The core keeps only the two known kinds, and none at all while the
    // local option "kb_layout_type_locked" is "Y" (as a managed machine's
    // policy would): the stored choice then stays as it is.
    r.add("set_local_kb_layout_type", [](Core& c, const Call& k) {
        const QString type = k.text(0);
        const bool known = type == QLatin1String("ISO") || type == QLatin1String("Not ISO");
        if (known && c.store(S::Local).text(QStringLiteral("kb_layout_type_locked")) != QLatin1String("Y"))
            c.store(S::Local).setText(QStringLiteral("kb_layout_type"), type);
        return CoreValue();
    });
    r.add("set_cur_session_id", [](Core& c, const Call& k) {
        c.runtime().insert(QStringLiteral("cur_session_id"), k.sessionKey(0));
        return CoreValue();
    });
    r.add("main_is_installed", [](Core&, const Call&) { return CoreValue(false); });
    r.add("main_hide_docker", [](Core&, const Call&) { return CoreValue(false); });
}
