#pragma once

#include "outside_text.h"
#include "visible_name.h"

#include <QHash>
#include <QString>

#include <list>

// The shown forms of the texts one model takes from outside (a client's
// name, a message, a transferred file's path), each decided once: texts
// come again and again (every progress report names the same paths, every
// reload the same clients), and deciding one asks the text engine about
// the characters that draw nothing of their own. Each text is cut to what
// the model keeps before anything reads it character by character, and the
// text engine's work is bounded per text and per event: the owner starts
// an event where one comes in (a report, an arrival, a list), and past the
// event's budget what would be asked shows by its code.
//
// Bounded: the texts least recently asked for are forgotten first. A text
// asked for again after that is decided again, within the budget then left.
class ShownTexts {
public:
    // Questions to the text engine per event, over all its texts.
    static constexpr int kShapedPerEvent = 32;
    static constexpr int kLettersPerEvent = kLettersLaidOutPerText;

    explicit ShownTexts(int maxTexts = 2048, qsizetype maxUnits = qsizetype(1) << 20);

    // A new event: its texts have the whole budget again.
    void startEvent() { budget_ = {kShapedPerEvent, kLettersPerEvent}; }

    // outsideLine, outsideLines, and a file's name or path cut at
    // kMaxOutsideText (visibleName): the same results, decided once.
    QString line(const QString& text);
    QString lines(const QString& text);
    QString name(const QString& text);

    int size() const { return int(order_.size()); }
    int budgetLeft() const { return budget_.left; }

private:
    struct Key {
        QString text;
        VisibleForm form;
        bool operator==(const Key& o) const { return form == o.form && text == o.text; }
    };
    friend uint qHash(const Key& key, uint seed) { return qHash(key.text, seed) ^ uint(key.form); }
    struct Entry {
        Key key;
        QString shown;
    };

    QString shown(const QString& text, VisibleForm form, int keep);

    const int maxTexts_;
    const qsizetype maxUnits_;
    qsizetype units_ = 0;
    ShapeBudget budget_ {kShapedPerEvent, kLettersPerEvent};
    // Most recently asked first.
    std::list<Entry> order_;
    QHash<Key, std::list<Entry>::iterator> index_;
};
