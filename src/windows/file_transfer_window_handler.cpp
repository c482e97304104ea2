/*
 * Answers calls from other windows for one file-transfer window. Each call is logged first. A
 * new-file-transfer call raises the window and asks the Host for the peer's tab, a destroy call
 * empties the tab controller, and a rebuild call goes to the Host. Any other method is ignored and
 * answered with an empty value.
 */
#include "file_transfer_window_handler.h"

#include "desktop_tab_controller.h"
#include "kit_vocabulary.h"
#include "optional_values.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

FileTransferWindowHandler::FileTransferWindowHandler(int windowId, std::shared_ptr<DesktopTabController> controller,
                                                     Host& host) :
    windowId_(windowId),
    controller_(std::move(controller)),
    host_(host)
{
    log = [](const QString& line) { qDebug().noquote() << line; };
}

QCoro::Task<QVariant> FileTransferWindowHandler::handle(QString method, QVariant arguments, int fromWindowId)
{
    log(QStringLiteral("[FileTransfer] call %1 from window %2 to %3").arg(method).arg(fromWindowId).arg(windowId_));
    if (method == kit::call::newFileTransfer) {
        const QJsonDocument doc = QJsonDocument::fromJson(arguments.toString().toUtf8());
        const QJsonObject args = doc.object();
        // The check runs before any await, so a call without a string "id" throws without raising
        // the window or touching the tabs.
        if (!doc.isObject() || !args.value(QStringLiteral("id")).isString())
            throw std::invalid_argument("new_file_transfer: the arguments name no peer");
        co_await host_.windowOnTop(windowId_);
        host_.addTab(args.value(QStringLiteral("id")).toString(), optText(args.value(QStringLiteral("password")).toVariant()),
                     optBool(args.value(QStringLiteral("forceRelay")).toVariant()));
    } else if (method == kit::call::onDestroy) {
        controller_->clear();
    } else if (method == kit::call::rebuild) {
        host_.rebuild();
    }
    co_return QVariant();
}
