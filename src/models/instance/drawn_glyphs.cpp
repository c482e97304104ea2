#include "drawn_glyphs.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>

#include <vector>

namespace {

struct Ink {
    QString family;
    QString style;
    quint32 glyph;
    bool operator==(const Ink& o) const { return glyph == o.glyph && family == o.family && style == o.style; }
};

std::vector<Ink> ink(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    std::vector<Ink> out;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QString family = raw.familyName();
        const QString style = raw.styleName();
        for (const quint32 glyph : run.glyphIndexes()) {
            // Glyph 0 is the box drawn for what the font lacks.
            if (glyph == 0 || raw.boundingRect(glyph).isEmpty())
                continue;
            out.push_back({family, style, glyph});
        }
    }
    return out;
}

} // namespace

bool drawnDifferently(const QString& with, const QString& without)
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false;
    const QFont font = QGuiApplication::font();
    return ink(with, font) != ink(without, font);
}
