/*
 * Holds the remote toolbar's shown and pinned flags. The pin is read from the local UI option
 * "remoteMenubarState", stored as JSON such as {"pin":true}, and written back by save. The shown
 * flag starts from the user default "collapse_toolbar", and resetShow returns to it.
 */
#include "toolbar_state.h"

#include "remote_core_port.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

ToolbarState::ToolbarState(std::shared_ptr<RemoteCorePort> core) :
    core_(std::move(core))
{
    bool pinned = false;
    QString stored;
    try {
        // Without a core, or when the read throws, stored stays empty and the pin starts false.
        if (core_)
            stored = core_->getLocalUiOption(QStringLiteral("remoteMenubarState"));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Failed to decode toolbar state ") + QString::fromUtf8(e.what());
    }
    if (!stored.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
        // Malformed JSON is logged; valid JSON that is no object, or an object without a boolean
        // "pin", leaves the pin false.
        if (error.error != QJsonParseError::NoError)
            qDebug().noquote() << QStringLiteral("Failed to decode toolbar state ") + error.errorString();
        else if (doc.isObject())
            pinned = doc.object().value(QStringLiteral("pin")).toBool(false);
    }
    show.set(defaultShow());
    pin.set(pinned);
}

bool ToolbarState::defaultShow() const
{
    try {
        // Only "Y" collapses the toolbar; no core, any other value or a throw all show it.
        return !core_ || core_->mainGetUserDefaultOption(QStringLiteral("collapse_toolbar")) != QLatin1String("Y");
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("collapse_toolbar: ") + QString::fromUtf8(e.what());
        return true;
    }
}

void ToolbarState::resetShow()
{
    show.set(defaultShow());
}

QCoro::Task<> ToolbarState::save()
{
    if (!core_)
        co_return;
    // Only the pin is persisted; the shown flag is never stored.
    QString text = QString::fromUtf8(QJsonDocument(QJsonObject {{QStringLiteral("pin"), pin()}}).toJson(QJsonDocument::Compact));
    QString key = QStringLiteral("remoteMenubarState");
    // The local copy keeps the port alive for the whole await, whatever later happens to core_.
    auto core = core_;
    auto task = core->setLocalUiOption(std::move(key), std::move(text));
    co_await std::move(task);
}
