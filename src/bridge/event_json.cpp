/*
 * Reads a one-level JSON object by hand: braces, string keys, and values that are plain strings,
 * true, false or null, with whitespace allowed between tokens. FlatReader walks the text once with
 * a pointer, and any token outside that subset makes read() return false.
 */
#include "event_json.h"

namespace {

class FlatReader {
public:
    explicit FlatReader(const QString& text) :
        p_(text.constData()), end_(text.constData() + text.size()) { }

    bool read(QVariantMap& out)
    {
        // Members go into a local map and reach `out` only on success, so a failed read leaves
        // `out` as it was.
        QVariantMap map;
        skipSpace();
        if (!take(u'{'))
            return false;
        skipSpace();
        // An empty object {} skips the member loop.
        if (!take(u'}')) {
            for (;;) {
                QString key;
                if (!readText(key))
                    return false;
                skipSpace();
                if (!take(u':'))
                    return false;
                skipSpace();
                QVariant value;
                // A key given twice is refused rather than replaced.
                if (!readValue(value) || map.contains(key))
                    return false;
                map.insert(key, value);
                skipSpace();
                // A comma must be followed by another member: in {"a":true,} readText fails at the
                // brace.
                if (take(u','))
                    skipSpace();
                else if (take(u'}'))
                    break;
                else
                    return false;
            }
        }
        skipSpace();
        // Anything but whitespace after the closing brace fails the read.
        if (p_ != end_)
            return false;
        out = std::move(map);
        return true;
    }

private:
    void skipSpace()
    {
        while (p_ < end_) {
            const char16_t c = p_->unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++p_;
        }
    }

    bool take(char16_t c)
    {
        if (p_ == end_ || p_->unicode() != c)
            return false;
        ++p_;
        return true;
    }

    bool takeWord(const char16_t* word)
    {
        // Works on a copy of the position, so a partial match such as "tru" leaves p_ unmoved.
        const QChar* p = p_;
        for (; *word; ++word, ++p) {
            if (p == end_ || p->unicode() != *word)
                return false;
        }
        p_ = p;
        return true;
    }

    // A text without escapes, control characters, surrogates or
    // non-characters: what it holds is the text itself.
    bool readText(QString& out)
    {
        if (!take(u'"'))
            return false;
        const QChar* start = p_;
        // No backslash is allowed, so the first quote found always closes the text.
        for (; p_ < end_; ++p_) {
            const char16_t c = p_->unicode();
            if (c == u'"')
                break;
            if (c == u'\\' || c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE)
                return false;
        }
        // Reaching the end without a quote means the text is not closed.
        if (p_ == end_)
            return false;
        // The text is copied straight from between the quotes.
        out = QString(start, int(p_ - start));
        ++p_;
        return true;
    }

    bool readValue(QVariant& out)
    {
        if (p_ == end_)
            return false;
        if (p_->unicode() == u'"') {
            QString text;
            if (!readText(text))
                return false;
            out = std::move(text);
            return true;
        }
        if (takeWord(u"true")) {
            out = true;
            return true;
        }
        if (takeWord(u"false")) {
            out = false;
            return true;
        }
        if (takeWord(u"null")) {
            // null becomes a QVariant holding nullptr, not an invalid QVariant.
            out = QVariant::fromValue(nullptr);
            return true;
        }
        // Numbers, arrays and objects end up here and fail the read.
        return false;
    }

    const QChar* p_;
    const QChar* end_;
};

} // namespace

bool eventJson::readFlatObject(const QString& text, QVariantMap& out)
{
    return FlatReader(text).read(out);
}
