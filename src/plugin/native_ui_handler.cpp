#include "native_ui_handler.h"

#include "shared_registry.h"

#include <QtDebug>

NativeUiHandler& nativeUiHandler()
{
    return *rx::SharedRegistry::instance().putIfAbsent<NativeUiHandler>(QString(), [] { return new NativeUiHandler; });
}

void NativeUiHandler::onEvent(const QVariantMap& event)
{
    qDebug() << "native_ui event" << event.value(QStringLiteral("action")).toString();
}
