/*
 * Forwards each call to the port bound now, if any. Unbound, toasts and error toasts go to the
 * debug output, and translate uses the fallback or returns the key unchanged. showLoading returns
 * an empty tag, and dismissByTag does nothing.
 */
#include "slot_ab_ui.h"

#include <QDebug>

QString SlotAbUi::translate(const QString& key)
{
    if (auto ui = bound())
        return ui->translate(key);
    return fallback_ ? fallback_(key) : key;
}

void SlotAbUi::toast(const QString& text)
{
    if (auto ui = bound())
        ui->toast(text);
    else
        qDebug().noquote() << "toast:" << text;
}

void SlotAbUi::errorToast(const QString& text)
{
    if (auto ui = bound())
        ui->errorToast(text);
    else
        qDebug().noquote() << "toast:" << text;
}

QString SlotAbUi::showLoading(const QString& text)
{
    auto ui = bound();
    return ui ? ui->showLoading(text) : QString();
}

void SlotAbUi::dismissByTag(const QString& tag)
{
    if (auto ui = bound())
        ui->dismissByTag(tag);
}
