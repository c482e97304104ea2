#pragma once

#include <QString>

// The text to show for a UI text key in a locale ("zh_CN", "zh-Hans",
// "en_US"): Chinese for the Chinese locales, else English; a key the
// stand-in has no text for comes back as it was sent.
QString uiText(const QString& key, const QString& locale);
