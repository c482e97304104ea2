/*
 * Completes a dialog once, emitting its result and logging any exception a connected slot throws,
 * and on every call hides its overlay entry and schedules it for deletion.
 */
#include "dialog.h"

#include <QDebug>

#include <exception>

void Dialog::complete(const QVariant& result)
{
    if (!completed_) {
        completed_ = true;
        result_ = result;
        try {
            emit completed(result_);
        } catch (const std::exception& e) {
            qDebug().noquote() << "Dialog complete catch error: " + QString::fromUtf8(e.what());
        } catch (...) {
            qDebug().noquote() << "Dialog complete catch error: unknown";
        }
    }
    if (entry_) {
        entry_->hide();
        entry_->deleteLater();
        entry_ = nullptr;
    }
}
