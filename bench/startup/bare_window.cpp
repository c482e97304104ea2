// The yardstick of the start-up bench: a bare Qt widget program, a label in
// an 820 × 550 window, started the way the host runner starts (same
// high-DPI attribute), with nothing of its own to do.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Vantiro"));
    label.setAlignment(Qt::AlignCenter);
    label.resize(820, 550);
    label.show();
    return app.exec();
}
