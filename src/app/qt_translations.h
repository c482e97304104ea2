#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

class QCoreApplication;
class QTranslator;

// Qt's own texts (the folder chooser, the standard buttons, a text field's
// menu) in the interface's language, from the distribution's translations
// of Qt in `folder`. A language the interface does not speak (none of
// `interfaceLocales`, "zh-CN" or "fr" alike) keeps Qt's English, as the
// interface's own texts do. Installs the translators on the application,
// which owns them; gives them, none when there is nothing to load.
std::vector<QTranslator*> installQtTranslations(QCoreApplication& app, const QLocale& locale, const QStringList& interfaceLocales,
                                                const QString& folder);

// The distribution's folder of Qt's translations.
QString qtTranslationsFolder();
