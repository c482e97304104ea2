#pragma once

#include "brisko_impl.h"
#include "standin_core.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The bridge over a fresh stand-in core whose stores are in `dir`, a
// folder of their own that is taken away with this.
struct StandinBridge {
    StandinBridge() { StandinCore::instance().reset(); }

    QTemporaryDir state;
    const QString dir = storesIn(state);
    BriskoImpl core {[](const char* name) { return StandinCore::instance().symbol(name); }};

private:
    // Points the core's stores into `root`, before the core is made.
    static QString storesIn(const QTemporaryDir& root)
    {
        const QString dir = root.path() + "/state";
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(dir));
        return dir;
    }
};
