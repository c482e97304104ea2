#include "drawn_glyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>

#include <algorithm>

namespace {

// One glyph that puts ink on the screen: which it is, where it stands and
// the box of its ink, both in the layout's coordinates.
struct Ink {
    QString family;
    QString style;
    quint32 glyph;
    QPointF at;
    QRectF box;

    bool sameGlyph(const Ink& o) const { return glyph == o.glyph && family == o.family && style == o.style; }
    bool sameFont(const Ink& o) const { return family == o.family && style == o.style; }
    // The same glyph of the same layout, as the clusters of two characters
    // can both hold it.
    bool same(const Ink& o) const { return sameGlyph(o) && at == o.at; }
};

using Inks = std::vector<Ink>;

bool sameGlyphs(const Inks& a, const Inks& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Ink& x, const Ink& y) { return x.sameGlyph(y); });
}

// Whether a character's glyphs come from other fonts in `a` than in `b`.
bool otherFonts(const Inks& a, const Inks& b)
{
    const auto in = [](const Ink& g, const Inks& list) {
        return std::any_of(list.begin(), list.end(), [&](const Ink& o) { return o.sameFont(g); });
    };
    return std::any_of(a.begin(), a.end(), [&](const Ink& g) { return !in(g, b); })
        || std::any_of(b.begin(), b.end(), [&](const Ink& g) { return !in(g, a); });
}

int unitsAt(const QString& text, int i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// A text laid out in one line, as a row of a view draws it.
class Laid {
public:
    Laid(const QString& text, const QFont& font) :
        layout_(text, font)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout_.setTextOption(option);
        layout_.beginLayout();
        QTextLine line = layout_.createLine();
        if (line.isValid()) {
            line.setLineWidth(1e6);
            baseline_ = line.y() + line.ascent();
        }
        layout_.endLayout();
    }

    // The inked glyphs of the characters [from, from + length), all of
    // them by default. A character of a cluster of several gets glyphs of
    // its cluster.
    Inks ink(int from = -1, int length = -1) const
    {
        Inks out;
        for (const QGlyphRun& run : layout_.glyphRuns(from, length)) {
            const QRawFont raw = run.rawFont();
            const QString family = raw.familyName();
            const QString style = raw.styleName();
            const QVector<quint32> glyphs = run.glyphIndexes();
            const QVector<QPointF> positions = run.positions();
            for (int i = 0; i < glyphs.size(); ++i) {
                // Glyph 0 is the box drawn for what the font lacks.
                const QRectF box = raw.boundingRect(glyphs[i]);
                if (glyphs[i] == 0 || box.isEmpty())
                    continue;
                out.push_back({family, style, glyphs[i], positions.value(i), box.translated(positions.value(i))});
            }
        }
        return out;
    }

    qreal baseline() const { return baseline_; }

private:
    QTextLayout layout_;
    qreal baseline_ = 0;
};

bool canShape()
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

bool drawnDifferently(const QString& word, int at, int units)
{
    if (!canShape())
        return false;
    const QFont font = QGuiApplication::font();
    const Laid with(word, font);
    const Laid without(word.left(at) + word.mid(at + units), font);
    // Most hidden characters change nothing at all.
    if (sameGlyphs(with.ink(), without.ink()))
        return false;
    // Character by character: what changed is the character's own doing
    // only where a neighbour keeps its font.
    Inks neighbours;
    for (int k = 0; k < word.size();) {
        const int n = unitsAt(word, k);
        if (k != at) {
            const Inks now = with.ink(k, n);
            const Inks before = without.ink(k < at ? k : k - units, n);
            if (!sameGlyphs(now, before) && (now.empty() || before.empty() || !otherFonts(now, before)))
                return true;
            neighbours.insert(neighbours.end(), now.begin(), now.end());
        }
        k += n;
    }
    // Its own ink: a glyph of its cluster that no other character's holds.
    const Inks own = with.ink(at, units);
    return std::any_of(own.begin(), own.end(), [&](const Ink& g) {
        return std::none_of(neighbours.begin(), neighbours.end(), [&](const Ink& o) { return o.same(g); });
    });
}

int marksInRow(const QString& letter, const std::vector<int>& markStarts)
{
    if (!canShape())
        return 0;
    const QFont font = QGuiApplication::font();
    const QFontMetricsF metrics(font);
    const int count = int(markStarts.size());
    // Whether the letter with its first `marks` marks puts ink beside the row.
    const auto outside = [&](int marks) {
        const Laid laid(letter.left(marks < count ? markStarts[size_t(marks)] : letter.size()), font);
        const qreal top = laid.baseline() - metrics.ascent();
        const qreal bottom = laid.baseline() + metrics.descent();
        const Inks ink = laid.ink();
        return std::any_of(ink.begin(), ink.end(), [&](const Ink& g) {
            const qreal middle = g.box.center().y();
            return middle < top || middle > bottom;
        });
    };
    if (!outside(count))
        return count;
    // Marks stack away from the letter: the first that leaves the row is
    // found by halving, the letter alone taken as in it.
    int in = 0;
    int out = count;
    while (out - in > 1) {
        const int middle = (in + out) / 2;
        if (outside(middle))
            out = middle;
        else
            in = middle;
    }
    return out - 1;
}
