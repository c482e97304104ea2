#include "flat_json.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

bool plain(char16_t c) { return c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c > 0xDFFF); }

// Four units at once: whether any of them may end a run of plain ones
// (below 0x20, a quote, a backslash, or 0x8000 and above, each then looked
// at alone).
bool mayStop(std::uint64_t x)
{
    constexpr std::uint64_t ones = 0x0001000100010001u;
    constexpr std::uint64_t highs = 0x8000800080008000u;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return ((x - ones * 0x20) & ~x & highs) | hasZero(x ^ (ones * u'"')) | hasZero(x ^ (ones * u'\\')) | (x & highs);
}

// Past the plain characters from p on.
const QChar* plainRun(const QChar* p, const QChar* end)
{
    for (;;) {
        while (end - p >= 4) {
            std::uint64_t x;
            std::memcpy(&x, p, sizeof x);
            if (mayStop(x))
                break;
            p += 4;
        }
        const QChar* const stop = std::min(end, p + 4);
        while (p < stop && plain(p->unicode()))
            ++p;
        if (p < stop || p == end)
            return p;
    }
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; }

bool hexDigit(QChar c)
{
    const char16_t u = asciiLower(c.unicode());
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f');
}

// The texts of JSON cut as cutJsonTexts cuts them, fed unit by unit (or
// in runs with no quote, backslash or half pair in them) as the JSON is
// unescaped from the text that holds it: what is kept goes to `out`.
class NestedCut {
public:
    NestedCut(QString& out, int keep) :
        out_(out), keep_(std::max(0, keep)) { }

    // Units none of which is a quote, a backslash or half a pair.
    void run(const QChar* p, qsizetype n)
    {
        while (n > 0 && escape_ != 0) {
            unit(*p++);
            --n;
        }
        if (n <= 0)
            return;
        if (!inText_) {
            out_.append(p, int(n));
            return;
        }
        if (cut_)
            return;
        if (units_ + n > keep_) {
            const qsizetype room = keep_ - units_;
            if (room == 0 && highAt_ >= 0)
                out_.truncate(int(highAt_));
            else
                out_.append(p, int(room));
            cut_ = true;
            return;
        }
        units_ += n;
        highAt_ = -1;
        out_.append(p, int(n));
    }

    void unit(QChar c)
    {
        if (!inText_) {
            out_ += c;
            if (c == u'"') {
                inText_ = true;
                cut_ = false;
                units_ = 0;
                highAt_ = -1;
            }
            return;
        }
        if (escape_ != 0) {
            // The rest of an escape, one unit of the text.
            if (escapeKept_)
                out_ += c;
            if (escape_ == 1) {
                escape_ = c == u'u' ? 2 : 0;
            } else {
                if (escape_ == 2)
                    lead_ = asciiLower(c.unicode());
                else if (escape_ == 3 && escapeKept_ && lead_ == u'd' && asciiLower(c.unicode()) >= u'8' && asciiLower(c.unicode()) <= u'b')
                    highAt_ = escapeAt_;
                escape_ = escape_ == 5 ? 0 : escape_ + 1;
            }
            return;
        }
        if (c == u'"') {
            out_ += c;
            inText_ = false;
            return;
        }
        // A unit of the text begins: past `keep`, the text is cut before
        // it, or before the high half it would follow.
        if (!cut_ && units_ == keep_) {
            if (highAt_ >= 0)
                out_.truncate(int(highAt_));
            cut_ = true;
        }
        const qsizetype at = out_.size();
        if (!cut_) {
            out_ += c;
            ++units_;
            highAt_ = c.isHighSurrogate() ? at : -1;
        }
        if (c == u'\\') {
            escape_ = 1;
            escapeKept_ = !cut_;
            escapeAt_ = at;
        }
    }

    // Whether every text in it was closed.
    bool closed() const { return !inText_; }

    // Inside a text whose rest is dropped: its units only move on the
    // escape they may be in, up to the quote that closes it (handed to
    // unit()), which skipDropped() looks for without the rest.
    bool dropping() const { return inText_ && cut_; }

    // Past the dropped units from p on, each as unescaped from the text
    // that holds them (an escape of a quote or a backslash there read
    // here, any other escape by `escape`, which gives none where it is
    // none): where it stopped, past the closing quote when the text
    // closed, else at what the whole loop must look at (the end of the
    // text that holds it, a control, half a pair, an escape it refuses).
    template <class Escape>
    const QChar* skipDropped(const QChar* p, const QChar* end, Escape escape)
    {
        while (p < end) {
            char16_t c = p->unicode();
            if (c == u'\\' && escape_ == 0 && end - p >= 4 && p[1] == u'\\') {
                // A backslash of the text, and what its escape takes after
                // it as one unit (a quote or a backslash escaped there) or
                // as u and four digits: one step.
                if (p[2] == u'\\' && (p[3] == u'\\' || p[3] == u'"')) {
                    p += 4;
                    continue;
                }
                if (end - p >= 7 && p[2] == u'u' && hexDigit(p[3]) && hexDigit(p[4]) && hexDigit(p[5]) && hexDigit(p[6])) {
                    p += 7;
                    continue;
                }
            }
            if (c == u'\\') {
                if (end - p >= 2 && (p[1] == u'\\' || p[1] == u'"')) {
                    c = p[1].unicode();
                    p += 2;
                } else {
                    const QChar* const next = escape(p + 1, &c);
                    if (!next)
                        return p;
                    p = next;
                }
            } else if (!plain(c)) {
                return p;
            } else if (escape_ == 0) {
                // Nothing but a backslash or a quote matters here, and
                // neither is a plain unit of the text that holds them.
                p = plainRun(p, end);
                continue;
            } else if (escape_ == 1 && c == u'u' && end - p >= 5 && plain(p[1].unicode()) && plain(p[2].unicode()) && plain(p[3].unicode())
                       && plain(p[4].unicode())) {
                escape_ = 0; // an escape's letter u and its four digits at once
                p += 5;
                continue;
            } else {
                ++p;
            }
            if (escape_ == 0) {
                if (c == u'"') {
                    unit(QChar(c)); // closes the text
                    return p;
                }
                if (c == u'\\') {
                    escape_ = 1;
                    escapeKept_ = false;
                }
            } else if (escape_ == 1) {
                escape_ = c == u'u' ? 2 : 0;
            } else {
                escape_ = escape_ == 5 ? 0 : escape_ + 1;
            }
        }
        return p;
    }

private:
    QString& out_;
    const qsizetype keep_;
    bool inText_ = false;
    bool cut_ = false; // the rest of this text is dropped
    qsizetype units_ = 0;
    qsizetype highAt_ = -1; // where the last unit kept begins, when a high half
    int escape_ = 0; // 1: after the backslash; 2 to 5: the digits of \u
    bool escapeKept_ = false;
    qsizetype escapeAt_ = 0;
    QChar lead_;
};

// One member's value as read: a text is kept as it is, not wrapped.
struct Scalar {
    enum Kind { text,
                number,
                boolean,
                null };
    Kind kind = null;
    QString string;
    double value = 0;
    bool flag = false;

    QJsonValue json() const
    {
        switch (kind) {
        case text:
            return QJsonValue(string);
        case number:
            return QJsonValue(value);
        case boolean:
            return QJsonValue(flag);
        case null:
            break;
        }
        return QJsonValue(QJsonValue::Null);
    }
};

class Reader {
public:
    Reader(const QString& json, int keep, const NestedJsonMember* nested = nullptr) :
        p_(json.constData()), end_(json.constData() + json.size()), keep_(keep), nested_(nested)
    {
    }

    // Reads the object, handing each member to take(key, value); false when
    // the text is not such an object or take refuses a member.
    template <typename Take>
    bool object(Take take)
    {
        skipSpace();
        if (!eat(u'{'))
            return false;
        skipSpace();
        if (eat(u'}'))
            return atEnd();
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
            if (!scalar(&value, nested_ && key == nested_->name) || !take(key, std::move(value)))
                return false;
            skipSpace();
            if (eat(u'}'))
                return atEnd();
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

    bool scalar(Scalar* value, bool nested)
    {
        if (p_ >= end_)
            return false;
        if (eat(u'"')) {
            value->kind = Scalar::text;
            return nested ? nestedString(&value->string, nested_->keep) : string(&value->string, keep_);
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
        value->kind = Scalar::number;
        return number(&value->value);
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

    // After a backslash: the unit its escape stands for; false for what is
    // no escape or one of half a pair (the whole parse's to say).
    bool escape(char16_t* unit)
    {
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
        *unit = e;
        return true;
    }

    // As string(), for a text that is itself JSON: each text in it cut as
    // cutJsonTexts cuts it, as its units are unescaped, so that the text is
    // never made whole. When its own texts do not close, it is read again
    // whole, as cutJsonTexts leaves it.
    bool nestedString(QString* out, int keep)
    {
        const QChar* const start = p_;
        NestedCut cut(*out, keep);
        if (!text(cut))
            return false;
        if (cut.closed())
            return true;
        p_ = start;
        out->clear();
        return string(out, keep_);
    }

    // After the opening quote: the text up to the closing one, of which at
    // most `keep` units are kept.
    bool string(QString* out, int keep)
    {
        struct Capped {
            QString& out;
            const int keep;
            void run(const QChar* from, qsizetype n)
            {
                const qsizetype room = qsizetype(keep) - out.size();
                if (room > 0)
                    out.append(from, int(std::min<qsizetype>(room, n)));
            }
            void unit(QChar c)
            {
                if (out.size() < keep)
                    out.append(c);
            }
        } capped {*out, keep};
        return text(capped);
    }

    // After the opening quote: the text's units up to the closing quote
    // handed to `sink`, runs of plain ones at once (most of any text), a
    // pair and an escape's unit alone; false for what is no JSON text here (a control, a
    // lone half of a pair: the whole parse's to say).
    template <class Sink>
    bool text(Sink& sink)
    {
        const QChar* run = p_;
        while (p_ < end_) {
            if constexpr (std::is_same_v<Sink, NestedCut>) {
                if (sink.dropping()) {
                    sink.run(run, p_ - run);
                    p_ = sink.skipDropped(p_, end_, [this](const QChar* after, char16_t* unit) { return escapeAt(after, unit); });
                    run = p_;
                }
            }
            p_ = plainRun(p_, end_);
            if (p_ >= end_)
                return false;
            const char16_t c = p_->unicode();
            if (c == u'"') {
                sink.run(run, p_ - run);
                ++p_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (QChar::isHighSurrogate(c)) {
                // A whole pair, handed over unit by unit: a cut keeps it
                // whole or leaves it out.
                if (p_ + 1 >= end_ || !p_[1].isLowSurrogate())
                    return false;
                sink.run(run, p_ - run);
                sink.unit(p_[0]);
                sink.unit(p_[1]);
                p_ += 2;
                run = p_;
                continue;
            }
            if (QChar::isLowSurrogate(c))
                return false;
            sink.run(run, p_ - run);
            ++p_;
            char16_t e = 0;
            if (!escape(&e))
                return false;
            sink.unit(QChar(e));
            run = p_;
        }
        return false;
    }

    // The unit of the escape whose backslash ends before `after`, and
    // where the next unit begins; none where escape() refuses it.
    const QChar* escapeAt(const QChar* after, char16_t* unit)
    {
        const QChar* const saved = p_;
        p_ = after;
        const bool read = escape(unit);
        const QChar* const next = p_;
        p_ = saved;
        return read ? next : nullptr;
    }

    const QChar* p_;
    const QChar* end_;
    const int keep_;
    const NestedJsonMember* const nested_;
};

} // namespace

std::optional<QJsonObject> readFlatJsonObject(const QString& json, int keep)
{
    // QJsonObject keeps its members sorted by key and inserting one moves
    // every member after it: members given in falling order would cost the
    // square of their number. They are gathered first, and put in rising
    // order, each at the end.
    std::vector<std::pair<QString, Scalar>> members;
    Reader reader(json, std::max(0, keep));
    const bool read = reader.object([&members](const QString& key, Scalar value) {
        members.emplace_back(key, std::move(value));
        return true;
    });
    if (!read)
        return std::nullopt;
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto twice = std::adjacent_find(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
    if (twice != members.end())
        return std::nullopt;
    QJsonObject out;
    for (const auto& [key, value] : members)
        out.insert(key, value.json());
    return out;
}

namespace {

std::optional<QVariantMap> readTexts(const QString& json, const NestedJsonMember* nested)
{
    QVariantMap out;
    Reader reader(json, std::numeric_limits<int>::max(), nested);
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

} // namespace

std::optional<QVariantMap> readFlatJsonTexts(const QString& json)
{
    return readTexts(json, nullptr);
}

std::optional<QVariantMap> readJsonEventMap(const QString& json, QJsonParseError* error, const std::optional<NestedJsonMember>& nested)
{
    if (std::optional<QVariantMap> flat = readTexts(json, nested ? &*nested : nullptr)) {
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
    QVariantMap map = doc.object().toVariantMap();
    // The same member, the same cut, however the event was read.
    if (nested) {
        const auto it = map.find(nested->name);
        if (it != map.end() && it->userType() == QMetaType::QString)
            *it = cutJsonTexts(it->toString(), nested->keep);
    }
    return map;
}

QString cutJsonTexts(const QString& json, int keep)
{
    keep = std::max(0, keep);
    const QChar* p = json.constData();
    const QChar* const end = p + json.size();
    const QChar* copied = p;
    QString out;
    while (p < end) {
        if (*p != u'"') {
            ++p;
            continue;
        }
        ++p;
        // Inside a text: its units counted up to `keep`, then its end found.
        // The cut never keeps half a pair as the last unit.
        qsizetype units = 0;
        const QChar* cutAt = nullptr;
        const QChar* high = nullptr; // the last unit counted, when a high half
        for (;;) {
            if (cutAt) {
                // Past the cut only the closing quote matters, found
                // stepping over each escape as below.
                while (p < end && *p != u'"') {
                    if (*p != u'\\')
                        p = plainRun(p + 1, end);
                    else if (end - p >= 6 && p[1] == u'u')
                        p += 6;
                    else
                        p = std::min(end, p + 2);
                }
                if (p >= end)
                    return json; // not closed: the whole parse names it
                break;
            }
            const QChar* const run = plainRun(p, end);
            if (!cutAt && run > p) {
                if (units + (run - p) > keep) {
                    cutAt = p + (keep - units);
                    if (cutAt == p && high)
                        cutAt = high;
                } else {
                    units += run - p;
                    high = nullptr;
                }
            }
            p = run;
            if (p >= end)
                return json; // not closed: the whole parse names it
            if (*p == u'"')
                break;
            const QChar* const unit = p;
            bool highHalf = false;
            if (*p == u'\\') {
                if (end - p >= 6 && p[1] == u'u') {
                    const QStringView lead(p + 2, 2);
                    highHalf = lead.compare(QLatin1String("d8"), Qt::CaseInsensitive) >= 0
                        && lead.compare(QLatin1String("db"), Qt::CaseInsensitive) <= 0;
                    p += 6;
                } else {
                    p = std::min(end, p + 2);
                }
            } else {
                highHalf = p->isHighSurrogate();
                ++p;
            }
            if (!cutAt) {
                if (units == keep) {
                    cutAt = high ? high : unit;
                } else {
                    ++units;
                    high = highHalf ? unit : nullptr;
                }
            }
        }
        if (cutAt) {
            out.append(copied, int(cutAt - copied));
            out += QLatin1Char('"');
            copied = p + 1;
        }
        ++p;
    }
    if (copied == json.constData())
        return json;
    out.append(copied, int(end - copied));
    return out;
}
