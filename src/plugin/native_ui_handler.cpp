#include "native_ui_handler.h"

#include <QtDebug>

NativeUiHandler& NativeUiHandler::instance()
{
    static NativeUiHandler handler;
    return handler;
}

void NativeUiHandler::onEvent(const QVariantMap& event)
{
    last_ = event;
    ++count_;
    qDebug() << "native_ui event" << event.value(QStringLiteral("action")).toString();
}
