#include "flat_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// One member's value as read: a text is kept as it is, not wrapped.
struct Scalar {
    enum Kind { text,
                number,
                boolean,
                null,
                list };
    Kind kind = null;
    QString string;
    double value = 0;
    bool flag = false;
    QJsonArray items;

    QJsonValue json() const
    {
        switch (kind) {
        case text:
            return QJsonValue(string);
        case number:
            return QJsonValue(value);
        case boolean:
            return QJsonValue(flag);
        case list:
            return QJsonValue(items);
        case null:
            break;
        }
        return QJsonValue(QJsonValue::Null);
    }
};

class Reader {
public:
    // With `lists`, a member may also be a list of texts, numbers, true,
    // false or null.
    Reader(const QString& json, int keep, bool lists = false) :
        p_(json.constData()), end_(json.constData() + json.size()), keep_(keep), lists_(lists)
    {
    }

    // Reads the object, handing each member to take(key, value); false when
    // the text is not such an object or take refuses a member.
    template <typename Take>
    bool object(Take take)
    {
        return members(take) && atEnd();
    }

    // Reads a list of such objects, handing each to take(reader) at its
    // opening brace; take reads it with members().
    template <typename Take>
    bool objects(Take take)
    {
        skipSpace();
        if (!eat(u'['))
            return false;
        skipSpace();
        if (eat(u']'))
            return atEnd();
        for (;;) {
            skipSpace();
            if (!take(*this))
                return false;
            skipSpace();
            if (eat(u']'))
                return atEnd();
            if (!eat(u','))
                return false;
        }
    }

    // One object, what follows it left unread.
    template <typename Take>
    bool members(Take take)
    {
        skipSpace();
        if (!eat(u'{'))
            return false;
        skipSpace();
        if (eat(u'}'))
            return true;
        for (;;) {
            skipSpace();
            QString key;
            if (!eat(u'"') || !string(&key, std::numeric_limits<int>::max()))
                return false;
            skipSpace();
            if (!eat(u':'))
                return false;
            skipSpace();
            Scalar value;
            if (!scalar(&value) || !take(key, std::move(value)))
                return false;
            skipSpace();
            if (eat(u'}'))
                return true;
            if (!eat(u','))
                return false;
        }
    }

private:
    bool atEnd()
    {
        skipSpace();
        return p_ == end_;
    }

    void skipSpace()
    {
        while (p_ < end_ && (*p_ == u' ' || *p_ == u'\t' || *p_ == u'\n' || *p_ == u'\r'))
            ++p_;
    }

    bool eat(char16_t c)
    {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    bool literal(const char* word)
    {
        for (const char* w = word; *w; ++w) {
            if (p_ >= end_ || *p_ != QLatin1Char(*w))
                return false;
            ++p_;
        }
        return true;
    }

    bool scalar(Scalar* value)
    {
        if (p_ >= end_)
            return false;
        if (eat(u'"')) {
            value->kind = Scalar::text;
            return string(&value->string, keep_);
        }
        if (*p_ == u't') {
            value->kind = Scalar::boolean;
            value->flag = true;
            return literal("true");
        }
        if (*p_ == u'f') {
            value->kind = Scalar::boolean;
            value->flag = false;
            return literal("false");
        }
        if (*p_ == u'n') {
            value->kind = Scalar::null;
            return literal("null");
        }
        if (lists_ && *p_ == u'[')
            return list(value);
        value->kind = Scalar::number;
        return number(&value->value);
    }

    // A list of scalars, no deeper.
    bool list(Scalar* value)
    {
        value->kind = Scalar::list;
        ++p_;
        skipSpace();
        if (eat(u']'))
            return true;
        const bool lists = std::exchange(lists_, false);
        for (;;) {
            skipSpace();
            Scalar item;
            if (!scalar(&item))
                break;
            value->items.append(item.json());
            skipSpace();
            if (eat(u']')) {
                lists_ = lists;
                return true;
            }
            if (!eat(u','))
                break;
        }
        lists_ = lists;
        return false;
    }

    static bool digit(QChar c) { return c >= u'0' && c <= u'9'; }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number(double* value)
    {
        const QChar* start = p_;
        eat(u'-');
        if (eat(u'0')) {
        } else if (p_ < end_ && digit(*p_)) {
            while (p_ < end_ && digit(*p_))
                ++p_;
        } else {
            return false;
        }
        if (eat(u'.')) {
            if (p_ >= end_ || !digit(*p_))
                return false;
            while (p_ < end_ && digit(*p_))
                ++p_;
        }
        if (p_ < end_ && (*p_ == u'e' || *p_ == u'E')) {
            ++p_;
            if (!eat(u'+'))
                eat(u'-');
            if (p_ >= end_ || !digit(*p_))
                return false;
            while (p_ < end_ && digit(*p_))
                ++p_;
        }
        // A number that long is no count or id; the whole parse decides.
        if (p_ - start > 64)
            return false;
        bool ok = false;
        *value = QString(start, int(p_ - start)).toDouble(&ok);
        return ok;
    }

    static int hex(QChar c)
    {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    }

    static bool plain(char16_t c) { return c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c > 0xDFFF); }

    // After the opening quote: the text up to the closing one, of which at
    // most `keep` units are kept.
    bool string(QString* out, int keep)
    {
        const QChar* run = p_;
        const auto flush = [&] {
            const qsizetype room = qsizetype(keep) - out->size();
            if (room > 0)
                out->append(run, int(std::min<qsizetype>(room, p_ - run)));
        };
        while (p_ < end_) {
            // The run of plain characters, most of any text, in one tight loop.
            while (p_ < end_ && plain(p_->unicode()))
                ++p_;
            if (p_ >= end_)
                return false;
            const char16_t c = p_->unicode();
            if (c == u'"') {
                flush();
                ++p_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (QChar::isHighSurrogate(c)) {
                // Only whole pairs: what a lone half becomes is the whole
                // parse's to say.
                if (p_ + 1 >= end_ || !p_[1].isLowSurrogate())
                    return false;
                p_ += 2;
                continue;
            }
            if (QChar::isLowSurrogate(c))
                return false;
            flush();
            ++p_;
            if (p_ >= end_)
                return false;
            char16_t e = (p_++)->unicode();
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                break;
            case u'b':
                e = u'\b';
                break;
            case u'f':
                e = u'\f';
                break;
            case u'n':
                e = u'\n';
                break;
            case u'r':
                e = u'\r';
                break;
            case u't':
                e = u'\t';
                break;
            case u'u': {
                if (end_ - p_ < 4)
                    return false;
                int v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hex(p_[i]);
                    if (h < 0)
                        return false;
                    v = v * 16 + h;
                }
                p_ += 4;
                if (QChar::isSurrogate(uint(v)))
                    return false;
                e = char16_t(v);
                break;
            }
            default:
                return false;
            }
            if (out->size() < keep)
                out->append(QChar(e));
            run = p_;
        }
        return false;
    }

    const QChar* p_;
    const QChar* end_;
    const int keep_;
    bool lists_;
};

using Members = std::vector<std::pair<QString, Scalar>>;

// QJsonObject keeps its members sorted by key and inserting one moves every
// member after it: members given in falling order would cost the square of
// their number. They are gathered first, and put in rising order, each at
// the end. Nothing when a key is given twice.
std::optional<QJsonObject> build(Members& members)
{
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto twice = std::adjacent_find(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
    if (twice != members.end())
        return std::nullopt;
    QJsonObject out;
    for (const auto& [key, value] : members)
        out.insert(key, value.json());
    return out;
}

auto gather(Members* members)
{
    return [members](const QString& key, Scalar value) {
        members->emplace_back(key, std::move(value));
        return true;
    };
}

} // namespace

std::optional<QJsonObject> readFlatJsonObject(const QString& json, int keep)
{
    Members members;
    Reader reader(json, std::max(0, keep));
    if (!reader.object(gather(&members)))
        return std::nullopt;
    return build(members);
}

std::optional<QJsonArray> readFlatJsonObjects(const QString& json, int keep)
{
    QJsonArray out;
    Reader reader(json, std::max(0, keep), true);
    const bool read = reader.objects([&out](Reader& r) {
        Members members;
        if (!r.members(gather(&members)))
            return false;
        std::optional<QJsonObject> record = build(members);
        if (!record)
            return false;
        out.append(*record);
        return true;
    });
    if (!read)
        return std::nullopt;
    return out;
}

std::optional<QVariantMap> readFlatJsonTexts(const QString& json)
{
    QVariantMap out;
    Reader reader(json, std::numeric_limits<int>::max());
    const bool read = reader.object([&out](const QString& key, Scalar value) {
        if (value.kind != Scalar::text || out.contains(key))
            return false;
        out.insert(key, std::move(value.string));
        return true;
    });
    if (!read)
        return std::nullopt;
    return out;
}

std::optional<QVariantMap> readJsonEventMap(const QString& json, QJsonParseError* error)
{
    if (std::optional<QVariantMap> flat = readFlatJsonTexts(json)) {
        if (error)
            *error = QJsonParseError {};
        return flat;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &parse);
    if (error)
        *error = parse;
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}
