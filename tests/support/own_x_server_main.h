#pragma once

#include "own_x_server_instance.h"
#include "xvfb_display.h"

#include <QApplication>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>

namespace testing {

// The main of a test whose widgets show in real windows: the test's own X
// server of the given size (none without Xvfb: the test is skipped), Qt on
// it through xcb, and a fresh folder for the stand-in core's state, which
// prepare may use for more (a home, a sandbox) before the application is
// made.
template <class Test, class Prepare>
int runOnOwnXServer(int argc, char** argv, QSize screen, Prepare&& prepare)
{
    QTemporaryDir root;
    XvfbDisplay xvfb {screen};
    if (!startOwnXServer(xvfb))
        return 0;
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(root.path() + "/state"));
    prepare(root);
    int rc = 0;
    {
        QApplication app(argc, argv);
        Test t;
        rc = QTest::qExec(&t, argc, argv);
    }
    xvfb.stop();
    return rc;
}

} // namespace testing
