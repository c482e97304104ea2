/*
 * Gives tests a native callback whose calls are recorded in a global JSON array under g_mutex, a
 * way to post a "native_ui" event that carries the callback's address, a copy of the records and a
 * reset. A test resets, sends, lets the UI invoke the callback and then reads the calls.
 */
#include "native_ui_hooks.h"

#include "core.h"
#include "export_attribute.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
QJsonArray g_calls;

} // namespace

TESSARO_EXPORT bool tessaro_test_native_ui_callback(int32_t code, const uint8_t* data, uint64_t length, void* userData)
{
    // The bytes are copied before the lock, and only length of them; the callback keeps no pointer
    // to data.
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(length));
    std::lock_guard lock(g_mutex);
    g_calls.append(QJsonObject {{QStringLiteral("code"), code},
                                {QStringLiteral("text"), QString::fromUtf8(bytes)},
                                {QStringLiteral("length"), qint64(length)},
                                // The byte after the data must be the terminating NUL.
                                {QStringLiteral("terminated"), data[length] == 0},
                                {QStringLiteral("user_data"), qint64(reinterpret_cast<uintptr_t>(userData))}});
    return true;
}

TESSARO_EXPORT int tessaro_test_send_native_ui(const char* appType, const char* action, uint64_t userData, const char* title)
{
    const QString a = QString::fromUtf8(action);
    QJsonObject event {{QStringLiteral("name"), QStringLiteral("native_ui")},
                       {QStringLiteral("action"), a},
                       {QStringLiteral("user_data"), qint64(userData)}};
    // The function's address travels as a JSON integer for the UI to call back.
    const qint64 address = qint64(reinterpret_cast<uintptr_t>(&tessaro_test_native_ui_callback));
    // register_ui_entry names its callback under "on_tap_cb"; every other action uses "cb".
    event.insert(a == QLatin1String("register_ui_entry") ? QStringLiteral("on_tap_cb") : QStringLiteral("cb"), address);
    if (title)
        event.insert(QStringLiteral("title"), QString::fromUtf8(title));
    // Returns the number of streams that got the event; a null appType sends an empty role.
    return Core::instance().postGlobalEventText(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)),
                                                appType ? QString::fromUtf8(appType) : QString());
}

TESSARO_EXPORT char* tessaro_test_native_ui_calls(void)
{
    QByteArray text;
    {
        std::lock_guard lock(g_mutex);
        text = QJsonDocument(g_calls).toJson(QJsonDocument::Compact);
    }
    char* out = static_cast<char*>(std::malloc(size_t(text.size()) + 1));
    // The size + 1 bytes include the NUL that QByteArray keeps after its data, so the copy is a C
    // string.
    std::memcpy(out, text.constData(), size_t(text.size()) + 1);
    return out;
}

TESSARO_EXPORT void tessaro_test_native_ui_reset(void)
{
    std::lock_guard lock(g_mutex);
    g_calls = QJsonArray();
}
