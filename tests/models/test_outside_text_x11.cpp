// The cases of outside_text_cases.h on an X server of the test's own, where
// Qt finds the fonts through fontconfig as the program does on a desktop:
// there a character can pull the one beside it into its fallback font.
#include "outside_text_cases.h"

#include "own_x_server_instance.h"
#include "xvfb_display.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    testing::XvfbDisplay xvfb;
    if (!testing::startOwnXServer(xvfb))
        return 0;
    int rc = 0;
    {
        QGuiApplication app(argc, argv);
        TestOutsideText t;
        rc = QTest::qExec(&t, argc, argv);
    }
    xvfb.stop();
    return rc;
}
