#pragma once

#include "observable.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class RemoteCorePort;

// The type of this computer's keyboard for remote input ("ISO" or
// "Not ISO"), kept by the core, and whether a session must ask for it.
// One per window instance.
class KbLayoutChoice {
public:
    explicit KbLayoutChoice(std::shared_ptr<RemoteCorePort> core);

    // The last known stored choice; "" until read.
    rx::Observable<QString> type;

    static bool isValid(const QString& type);
    // "Windows" for a Mac OS peer (whose keys depend on it), else "".
    static QString localPlatformFor(const QString& peerPlatform);
    // translate("Select local keyboard type") + " (" + platform + ")".
    static QString dialogTitle(const QString& localPlatform, const QString& translatedHead);

    // Reads the stored choice; true when the chooser should be shown for a
    // peer of that platform.
    bool needsChooser(const QString& peerPlatform);
    // Stores the choice and reads it back into `type`; true when the core
    // kept it (a refusal leaves the stored choice, and so the selection).
    QCoro::Task<bool> choose(QString option);

private:
    QString read();
    std::shared_ptr<RemoteCorePort> core_;
};
