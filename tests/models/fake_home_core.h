/*
 * Home-page core double that appends one text line per call to `calls` and answers from its public
 * fields. mainSetOption writes into `options`, so a later mainGetOption returns that value, while
 * mainSetUserDefaultOption only records. makeFolder adds the path to `folders` and reports
 * success, and folderExists looks only there.
 */
#pragma once

#include "home_core_port.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// The home page's core calls, recorded, answered from its fields.
class FakeHomeCore : public HomeCorePort {
public:
    QStringList calls;
    QHash<QString, QString> options;
    QString defaultVideoDir = QStringLiteral("C:\\Users\\u\\Videos\\Vantiro");
    QSet<QString> folders;

    QCoro::Task<QString> mainGetOption(QString key) override
    {
        calls << "get " + key;
        // A key never set gives an empty string.
        co_return QString(options.value(key));
    }
    QCoro::Task<> mainSetOption(QString key, QString value) override
    {
        calls << "set " + key + "=" + value;
        options[key] = value;
        co_return;
    }
    QCoro::Task<> mainSetUserDefaultOption(QString key, QString value) override
    {
        calls << "userDefault " + key + "=" + value;
        co_return;
    }
    QCoro::Task<QString> mainDefaultVideoSaveDirectory() override
    {
        calls << "defaultVideoDir";
        co_return QString(defaultVideoDir);
    }
    // Holds the id last passed to sessionSetScrollStyle; it stays a null QUuid until then.
    QUuid scrollSession;
    QCoro::Task<> sessionSetScrollStyle(QUuid sessionId) override
    {
        scrollSession = sessionId;
        calls << "scrollStyle";
        co_return;
    }
    bool makeFolder(const QString& path) override
    {
        calls << "mkdir " + path;
        folders.insert(path);
        return true;
    }
    bool folderExists(const QString& path) override { return folders.contains(path); }
};
