#pragma once

#include "outside_text.h"
#include "visible_text.h"

#include <QHash>
#include <QString>

#include <list>

// The shown forms of the texts one model takes from outside (a client's
// name, a message, a transferred file's path), remembered: texts come again
// and again (every progress report names the same paths, every reload the
// same clients), and the model hands the same shown text to its views each
// time. Each text is cut to what the model keeps before anything reads it
// character by character. The shown form is the rule's alone
// (visible_text.h): what is remembered is what the rule gives the text
// anywhere, whatever came before it.
//
// Bounded: the texts least recently asked for are forgotten first.
class ShownTexts {
public:
    explicit ShownTexts(int maxTexts = 2048, qsizetype maxUnits = qsizetype(1) << 20);

    // outsideLine, outsideLines, and a file's name or path cut at
    // kMaxOutsideText (visibleName): the same results, remembered.
    QString line(const QString& text);
    QString lines(const QString& text);
    QString name(const QString& text);

    int size() const { return int(order_.size()); }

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
    // Most recently asked first.
    std::list<Entry> order_;
    QHash<Key, std::list<Entry>::iterator> index_;
};
