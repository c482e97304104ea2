/*
 * Installs Qt's own qtbase translation for the user's locale, from the given folder. This happens
 * only when one of the interface's locales shares its language and that language is not English.
 * Returns the installed translator, or nothing.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtDebug>

namespace {

// Reduces a locale name to its lowercase language: "zh-CN" and "zh_CN" both give "zh", and "fr"
// stays "fr".
QString languageOf(const QString& locale)
{
    return locale.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
}

} // namespace

std::vector<QTranslator*> installQtTranslations(QCoreApplication& app, const QLocale& locale, const QStringList& interfaceLocales,
                                                const QString& folder)
{
    std::vector<QTranslator*> out;
    const QString language = languageOf(locale.name());
    bool spoken = false;
    for (const QString& l : interfaceLocales)
        spoken = spoken || languageOf(l) == language;
    // For example, locale "de_AT" with interface locales "en" and "fr" is not spoken, so the list
    // comes back empty and Qt stays in English.
    if (!spoken || language == QLatin1String("en"))
        return out;
    // qtbase holds the texts of every widget and dialog the windows use.
    auto* translator = new QTranslator(&app);
    // Tries "qtbase_zh_CN", then "qtbase_zh", the way Qt looks up a locale.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qDebug().noquote() << "no translation of Qt for" << locale.name() << "in" << folder;
        // A translator that found no file is deleted rather than installed, and the list stays
        // empty.
        delete translator;
        return out;
    }
    app.installTranslator(translator);
    out.push_back(translator);
    return out;
}

QString qtTranslationsFolder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}
