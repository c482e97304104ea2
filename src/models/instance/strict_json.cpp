/*
 * Parses JSON by recursive descent over the raw UTF-8 bytes, one Reader per document holding the
 * position, a small cache of keys and, for the streaming form, the list key and callback. document
 * reads one value and then requires the input to end; value picks object, array, string, literal
 * or number from the next character. Malformed input throws std::runtime_error naming the byte
 * offset. In the streaming form only the top-level object's list under listKey goes through
 * streamed, which hands each element to the callback and leaves an empty list in the result;
 * object elements are read into members_, which the next element clears, so the callback must copy
 * what it keeps.
 */
#include "strict_json.h"

#include <QVariantList>
#include <QVariantMap>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

class Reader {
public:
    // s_ is a reference, so the Reader must not outlive the text; both parse overloads use it
    // within one expression.
    explicit Reader(const QByteArray& text) :
        s_(text) { }
    Reader(const QByteArray& text, const QString& listKey, const StrictJson::Item& item) :
        s_(text), listKey_(&listKey), item_(&item) { }

    QVariant document()
    {
        QVariant v = value(0);
        skipSpace();
        // Anything but whitespace after the first value fails; "1 2" fails at offset 2.
        if (pos_ != s_.size())
            fail("trailing characters");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw std::runtime_error(std::string("invalid JSON at ") + std::to_string(pos_) + ": " + what);
    }

    void skipSpace()
    {
        // Only the four JSON whitespace characters are skipped.
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    // At the end it gives '\0', which no caller accepts, so reading stops there without going past
    // the text.
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

    void expect(const char* word)
    {
        for (const char* p = word; *p; ++p) {
            // A cut-off literal such as "tru" fails here; letters after a whole one, as in
            // "truex", fail later at the caller's next check.
            if (peek() != *p)
                fail("unknown literal");
            ++pos_;
        }
    }

    QVariant value(int depth)
    {
        // Deep nesting from a peer must not exhaust the stack.
        if (depth > 256)
            fail("nested too deeply");
        skipSpace();
        switch (peek()) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"':
            return string();
        case 't':
            expect("true");
            return true;
        case 'f':
            expect("false");
            return false;
        case 'n':
            expect("null");
            return QVariant();
        // A character that starts no value, or the end of input, fails in number with "unexpected
        // character".
        default:
            return number();
        }
    }

    QVariant object(int depth)
    {
        ++pos_;
        // Inserting replaces, so of two equal keys the last value wins.
        QVariantMap map;
        skipSpace();
        if (peek() == '}') {
            ++pos_;
            return map;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"')
                fail("expected a key");
            const QString key = keyString();
            skipSpace();
            if (peek() != ':')
                fail("expected ':'");
            ++pos_;
            skipSpace();
            // Streams only keys of the top-level object, and only when the value is an array; a
            // listKey holding anything else is read as usual.
            if (depth == 0 && item_ && key == *listKey_ && peek() == '[')
                map.insert(key, streamed(depth + 1));
            else
                map.insert(key, value(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return map;
            }
            fail("expected ',' or '}'");
        }
    }

    QVariant array(int depth)
    {
        ++pos_;
        QVariantList list;
        skipSpace();
        if (peek() == ']') {
            ++pos_;
            return list;
        }
        for (;;) {
            // After a comma a value must follow: "[1,]" fails in number at the ']'.
            list.append(value(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return list;
            }
            fail("expected ',' or ']'");
        }
    }

    // The list under the top level's list key: each element goes to the
    // caller as soon as it is read, and the document keeps an empty list.
    QVariant streamed(int depth)
    {
        ++pos_;
        skipSpace();
        if (peek() == ']') {
            ++pos_;
            return QVariantList();
        }
        for (;;) {
            skipSpace();
            // Checked after skipping space, so an object element goes to members and the callback
            // gets an invalid element.
            if (peek() == '{')
                (*item_)(QVariant(), &members(depth + 1));
            else
                (*item_)(value(depth + 1), nullptr);
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return QVariantList();
            }
            fail("expected ',' or ']'");
        }
    }

    // An object of the streamed list, into the one reused list.
    const StrictJson::Members& members(int depth)
    {
        ++pos_;
        // Cleared per element; unlike object, equal keys are both kept, in text order.
        members_.clear();
        skipSpace();
        if (peek() == '}') {
            ++pos_;
            return members_;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"')
                fail("expected a key");
            QString key = keyString();
            skipSpace();
            if (peek() != ':')
                fail("expected ':'");
            ++pos_;
            members_.emplace_back(std::move(key), value(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return members_;
            }
            fail("expected ',' or '}'");
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    char16_t hex4()
    {
        if (pos_ + 4 > s_.size())
            fail("short \\u escape");
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(s_[pos_++]);
            if (d < 0)
                fail("bad \\u escape");
            v = v * 16 + d;
        }
        // One UTF-16 unit per escape; a pair written as two escapes is joined by appending both.
        return char16_t(v);
    }

    // A key: the objects of one document mostly repeat the same few keys,
    // so a key without escapes is shared with its earlier copy instead of
    // being made again (a listing of 100,000 entries makes its four keys
    // once, not 400,000 times).
    QString keyString()
    {
        const int start = pos_ + 1;
        int end = start;
        // The scan stops at a quote, a backslash or a control byte.
        while (end < s_.size() && s_[end] != '"' && s_[end] != '\\' && uchar(s_[end]) >= 0x20)
            ++end;
        // A key with an escape, or one never closed, takes the full string path and is never
        // cached.
        if (end >= s_.size() || s_[end] != '"')
            return string();
        const int length = end - start;
        // A linear search of at most 32 entries, comparing raw bytes, so no decoding happens on a
        // hit.
        for (const auto& [raw, key] : keys_) {
            if (raw.size() == length && std::memcmp(raw.constData(), s_.constData() + start, size_t(length)) == 0) {
                pos_ = end + 1;
                return key;
            }
        }
        QString key = string();
        // Only the first 32 distinct plain keys are kept; later new ones are decoded each time.
        if (keys_.size() < 32)
            keys_.emplace_back(s_.mid(start, length), key);
        return key;
    }

    QString string()
    {
        // Skips the opening quote; keyString calls here with pos_ still on it.
        ++pos_;
        // Most texts hold no escape: made from the bytes in one step.
        {
            int end = pos_;
            while (end < s_.size() && s_[end] != '"' && s_[end] != '\\' && uchar(s_[end]) >= 0x20)
                ++end;
            // The fast path holds only when the run ends at the closing quote; otherwise the loop
            // below reads again from the same start.
            if (end < s_.size() && s_[end] == '"') {
                const QString out = QString::fromUtf8(s_.constData() + pos_, end - pos_);
                pos_ = end + 1;
                return out;
            }
        }
        QByteArray utf8;
        QString out;
        // Bytes gather until an escape or the end, so a multibyte character is always decoded
        // whole.
        auto flush = [&] {
            out += QString::fromUtf8(utf8);
            utf8.clear();
        };
        for (;;) {
            if (pos_ >= s_.size())
                fail("unterminated string");
            const char c = s_[pos_++];
            if (c == '"')
                break;
            if (uchar(c) < 0x20)
                fail("control character in string");
            if (c != '\\') {
                utf8.append(c);
                continue;
            }
            flush();
            // A backslash at the very end peeks '\0', which falls to the default and fails.
            const char e = peek();
            ++pos_;
            switch (e) {
            case '"':
                out += QLatin1Char('"');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            case '/':
                out += QLatin1Char('/');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u':
                out += QChar(hex4());
                break;
            default:
                fail("bad escape");
            }
        }
        flush();
        return out;
    }

    QVariant number()
    {
        const int start = pos_;
        bool real = false;
        if (peek() == '-')
            ++pos_;
        // A leading zero ends the integer part, so in "[01]" the '1' fails in array with "expected
        // ',' or ']'".
        if (peek() == '0') {
            ++pos_;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9')
                ++pos_;
        } else {
            fail("unexpected character");
        }
        if (peek() == '.') {
            real = true;
            ++pos_;
            if (!(peek() >= '0' && peek() <= '9'))
                fail("digit expected after '.'");
            while (peek() >= '0' && peek() <= '9')
                ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            real = true;
            ++pos_;
            if (peek() == '+' || peek() == '-')
                ++pos_;
            if (!(peek() >= '0' && peek() <= '9'))
                fail("digit expected in exponent");
            while (peek() >= '0' && peek() <= '9')
                ++pos_;
        }
        // Up to 18 digits cannot overflow: summed without a library call.
        const bool negative = s_[start] == '-';
        // The sign is not counted: "-123" has three digits, sums to 123 and is negated; 18 nines
        // still fit below the qint64 limit.
        if (!real && pos_ - start - int(negative) <= 18) {
            qint64 n = 0;
            for (int i = start + int(negative); i < pos_; ++i)
                n = n * 10 + (s_[i] - '0');
            return negative ? -n : n;
        }
        const std::string lit(s_.constData() + start, size_t(pos_ - start));
        errno = 0;
        if (real) {
            const double d = std::strtod(lit.c_str(), nullptr);
            return d;
        }
        // From 19 digits on the library decides: 9223372036854775807 fits, 9223372036854775808
        // sets ERANGE and fails.
        const long long n = std::strtoll(lit.c_str(), nullptr, 10);
        if (errno == ERANGE)
            fail("integer out of range");
        return qint64(n);
    }

    const QByteArray& s_;
    int pos_ = 0;
    // Raw key bytes paired with their decoded QString, for keyString.
    std::vector<std::pair<QByteArray, QString>> keys_;
    const QString* listKey_ = nullptr;
    const StrictJson::Item* item_ = nullptr;
    // The one list reused for every object element of the streamed list.
    StrictJson::Members members_;
};

} // namespace

QVariant StrictJson::parse(const QByteArray& text)
{
    return Reader(text).document();
}

QVariant StrictJson::parse(const QByteArray& text, const QString& listKey, const Item& item)
{
    return Reader(text, listKey, item).document();
}
