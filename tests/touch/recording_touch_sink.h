/*
 * Stands in for a touch input sink in tests: each override appends one line to `log` and sends
 * nothing, while `open` and `platform` are plain fields a test sets to steer what the code under
 * test sees. Tests compare `log` line by line, so these text formats are exactly what their
 * expected lists spell out.
 */
#pragma once

#include "touch_input_sink.h"

#include <QStringList>

// Writes every send as one line: "move 10,20", "pan 1,0", "tapDown left",
// "mouse down left", "scroll -1", "pointer <json>".
class RecordingTouchSink : public TouchInputSink {
public:
    bool sessionOpen() const override { return open; }
    QString peerPlatform() const override { return platform; }
    void tap(MouseButtons b) override { log << "tap " + mouseButtonsName(b); }
    void tapDown(MouseButtons b) override { log << "tapDown " + mouseButtonsName(b); }
    void tapUp(MouseButtons b) override { log << "tapUp " + mouseButtonsName(b); }
    void sendMouse(const QString& type, MouseButtons b) override { log << "mouse " + type + " " + mouseButtonsName(b); }
    void moveMouse(double x, double y) override { log << QStringLiteral("moveMouse %1,%2").arg(x).arg(y); }
    void scroll(int y) override { log << QStringLiteral("scroll %1").arg(y); }
    void sendPointer(const PointerEventToCore& e) override { log << "pointer " + e.toJson(); }
    void moveCursor(double x, double y) override { log << QStringLiteral("move %1,%2").arg(x).arg(y); }
    void panCursor(double dx, double dy) override { log << QStringLiteral("pan %1,%2").arg(dx).arg(dy); }

    // Left presses minus left releases, however they were sent.
    int leftHeld() const
    {
        int held = 0;
        for (const QString& line : log) {
            // A left release sets the count back to zero rather than taking one off, so "tapDown
            // left", "tapDown left", "tapUp left" reads 0, not 1: one release ends whatever is
            // held.
            if (line == "tapDown left" || line == "mouse down left")
                ++held;
            else if (line == "tapUp left" || line == "mouse up left")
                held = 0;
        }
        return held;
    }

    bool open = true;
    QString platform = QStringLiteral("Windows");
    QStringList log;
};
