#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTest>

namespace testing {

// The object a JSON file holds; empty when it is missing or not an object.
inline QJsonObject readJsonFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// Writes a state or settings file a test starts a program with, making its
// folder; a file that cannot be written fails the test.
inline void writeJsonFile(const QString& path, const QJsonObject& o)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(QJsonDocument(o).toJson());
}

} // namespace testing
