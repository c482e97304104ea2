#include "visible_text.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

namespace {

// The standardized variation sequences, (character, selector) in rising
// order: generated at build time from StandardizedVariants.txt.
struct VariationSequence {
    char32_t base;
    char32_t selector;
};

constexpr VariationSequence kStandardizedVariants[] = {
#include "standardized_variants.inc"
};

bool standardizedVariant(char32_t base, char32_t selector)
{
    const auto less = [](const VariationSequence& a, const VariationSequence& b) {
        return a.base != b.base ? a.base < b.base : a.selector < b.selector;
    };
    return std::binary_search(std::begin(kStandardizedVariants), std::end(kStandardizedVariants), VariationSequence {base, selector}, less);
}

// The text is read by code point, not by UTF-16 unit: a tag character
// (U+E0000..U+E007F) is a pair of surrogates, and each half on its own
// looks like nothing that hides.
struct CodePoint {
    char32_t value;
    int units;
};

CodePoint codePointAt(const QString& text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

// Where the code point that ends at i starts.
int codePointStartBefore(const QString& text, int i)
{
    if (i >= 2 && text.at(i - 1).isLowSurrogate() && text.at(i - 2).isHighSurrogate())
        return i - 2;
    return i - 1;
}

// What steers or breaks the text whatever the fonts draw: controls, the
// marks and embeddings of the text's direction, lone halves of a pair, line
// and paragraph separators. Always shown by their code (line breaks and tabs
// aside, see Breaks).
bool steering(char32_t c)
{
    switch (QChar::category(uint(c))) {
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return u_hasBinaryProperty(UChar32(c), UCHAR_BIDI_CONTROL);
    }
}

// What draws nothing of its own: the default-ignorable code points (joiners,
// variation selectors, tags, fillers, the Hangul fillers among them, and
// those not yet assigned) and the other format characters.
bool ignorable(char32_t c)
{
    return QChar::category(uint(c)) == QChar::Other_Format || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// What draws as whatever this machine's fonts put at its code, or as the
// box of what no font has, which reads as any other.
bool boxed(char32_t c)
{
    const int8_t type = u_charType(UChar32(c));
    return type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED;
}

bool lineBreakOrTab(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool nonspacing(char32_t c)
{
    const int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool letter(char32_t c)
{
    return QChar::isLetter(uint(c));
}

UScriptCode scriptOf(char32_t c)
{
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(UChar32(c), &error);
    return U_SUCCESS(error) ? script : USCRIPT_INVALID_CODE;
}

int joiningType(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_JOINING_TYPE);
}

// Whether a mark belongs on the base: a mark of no script of its own (an
// acute, a dot below) goes on any base; another on a base of one of its
// scripts.
bool markFitsBase(char32_t mark, char32_t base)
{
    UErrorCode error = U_ZERO_ERROR;
    UScriptCode scripts[32];
    const int count = uscript_getScriptExtensions(UChar32(mark), scripts, int(std::size(scripts)), &error);
    if (U_FAILURE(error) || count <= 0)
        return false;
    if (count == 1 && (scripts[0] == USCRIPT_INHERITED || scripts[0] == USCRIPT_COMMON))
        return true;
    return std::any_of(scripts, scripts + count, [&](UScriptCode s) { return uscript_hasScript(UChar32(base), s); });
}

bool hanIdeograph(char32_t c)
{
    return scriptOf(c) == USCRIPT_HAN && u_hasBinaryProperty(UChar32(c), UCHAR_IDEOGRAPHIC);
}

bool emojiPart(char32_t c)
{
    return u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI) || u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_COMPONENT);
}

// Marks stacked on one base: real text needs a handful; more paint far
// above and below the line. As many as stream-safe text allows are kept, the
// rest of the run becomes one cut mark.
constexpr int kMaxMarksOnBase = 30;
// Past so many nonspacing marks on one base a mark shows by its code: more
// stack into a tower that hides what is under it.
constexpr int kMaxNonspacingOnBase = 4;
// Code points of the longest recommended emoji sequence (a kiss of two
// people with their skin tones).
constexpr int kMaxEmojiSequence = 10;
constexpr QChar kMarksCut = QChar(0x2026);
// Put where a shown text reached its bound.
constexpr QChar kShownCut = QChar(0x2026);

// What becomes of line breaks and tabs: a file name shows them by their
// code; a text from outside turns them into spaces (one line) or keeps them
// (several lines).
enum class Breaks { shown,
                    spaces,
                    kept };

// Where a non-joiner draws something: only between letters that join in a
// name; after any letter of the Arabic script in a message, where it also
// keeps the words of a compound apart.
enum class NonJoiners { name,
                        message };

enum class Shown { asIs,
                   space,
                   code,
                   cut,
                   dropped };

// Judges the code points of one text in order; each decision looks at the
// base and marks before it and at most a few code points after it.
class Judge {
public:
    Judge(const QString& text, Breaks breaks, NonJoiners nonJoiners) :
        text_(text), breaks_(breaks), nonJoiners_(nonJoiners)
    {
    }

    Shown next(int i, CodePoint cp)
    {
        const char32_t c = cp.value;
        Shown shown;
        if (c >= 0x20 && c < 0x7F) {
            shown = Shown::asIs;
            startBase(c, true, true);
        } else if (QChar::isMark(uint(c))) {
            shown = mark(i, cp);
        } else {
            shown = notMark(i, cp);
            startBase(c, shown == Shown::asIs, shown == Shown::asIs && !steering(c) && !ignorable(c));
        }
        previous_ = c;
        previousAsIs_ = shown == Shown::asIs;
        return shown;
    }

private:
    struct SeenMark {
        char32_t value;
        uint8_t combiningClass;
    };

    void startBase(char32_t c, bool asIs, bool holds)
    {
        base_ = c;
        baseAsIs_ = asIs;
        baseHolds_ = holds;
        marksAsIs_ = true;
        marksTransparent_ = true;
        marks_ = 0;
        nonspacing_ = 0;
        seen_ = 0;
        // Nothing below U+00C0 decomposes.
        decomposed_ = c < 0xC0;
    }

    Shown mark(int i, CodePoint cp)
    {
        const char32_t c = cp.value;
        ++marks_;
        Shown shown;
        if (marks_ > kMaxMarksOnBase)
            shown = marks_ == kMaxMarksOnBase + 1 ? Shown::cut : Shown::dropped;
        else if (ignorable(c))
            shown = writingIgnorable(i, cp) ? Shown::asIs : Shown::code;
        else
            shown = markOnBase(c) ? Shown::asIs : Shown::code;
        if (shown != Shown::asIs)
            marksAsIs_ = false;
        else if (joiningType(c) != U_JT_TRANSPARENT)
            marksTransparent_ = false;
        return shown;
    }

    // A mark that is no ignorable one, on the base before it.
    bool markOnBase(char32_t c)
    {
        // On nothing that draws, or on a code shown in its place.
        if (!baseHolds_ || !marksAsIs_)
            return false;
        if (!decomposed_)
            countDecomposition();
        const bool spacing = !nonspacing(c);
        if (!spacing && ++nonspacing_ > kMaxNonspacingOnBase)
            return false;
        // Dots far above a letter, where the row cuts them away.
        if (c >= 0x20D0 && c <= 0x20FF && letter(base_))
            return false;
        if (!markFitsBase(c, base_))
            return false;
        const auto combiningClass = uint8_t(u_getCombiningClass(UChar32(c)));
        if (!spacing && doubled(c, combiningClass))
            return false;
        remember(c, combiningClass);
        return true;
    }

    // The marks that the base holds in its canonical decomposition count as
    // marks on it: "e\u0323\u0302" and U+1EC7 are one text.
    void countDecomposition()
    {
        decomposed_ = true;
        UErrorCode error = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&error);
        UChar units[32];
        const int length = U_SUCCESS(error) ? unorm2_getDecomposition(nfd, UChar32(base_), units, int(std::size(units)), &error) : -1;
        if (U_FAILURE(error) || length <= 0)
            return;
        int k = 0;
        UChar32 c;
        U16_NEXT(units, k, length, c); // the base's own letter
        while (k < length) {
            U16_NEXT(units, k, length, c);
            if (QChar::isMark(uint(c))) {
                if (nonspacing(char32_t(c)))
                    ++nonspacing_;
                remember(char32_t(c), uint8_t(u_getCombiningClass(c)));
            }
        }
    }

    void remember(char32_t c, uint8_t combiningClass)
    {
        if (seen_ < int(seenMarks_.size()))
            seenMarks_[size_t(seen_++)] = {c, combiningClass};
    }

    // Whether the mark follows the same mark, in the canonical order of the
    // marks: a mark moves past marks of other classes, none past one of
    // class 0 or of its own class.
    bool doubled(char32_t c, uint8_t combiningClass) const
    {
        for (int k = seen_ - 1; k >= 0; --k) {
            const SeenMark& earlier = seenMarks_[size_t(k)];
            if (earlier.value == c)
                return true;
            if (combiningClass == 0 || earlier.combiningClass == 0 || earlier.combiningClass == combiningClass)
                return false;
        }
        return false;
    }

    Shown notMark(int i, CodePoint cp)
    {
        const char32_t c = cp.value;
        if (steering(c)) {
            if (breaks_ != Breaks::shown && lineBreakOrTab(c)) {
                if (breaks_ == Breaks::spaces)
                    return Shown::space;
                // A carriage return alone draws nothing and breaks no line.
                if (c == '\r' && (i + 1 >= text_.size() || text_.at(i + 1) != QLatin1Char('\n')))
                    return Shown::code;
                return Shown::asIs;
            }
            return Shown::code;
        }
        if (ignorable(c))
            return writingIgnorable(i, cp) ? Shown::asIs : Shown::code;
        if (boxed(c))
            return Shown::code;
        return Shown::asIs;
    }

    // Whether writing needs the ignorable character here.
    bool writingIgnorable(int i, CodePoint cp)
    {
        const char32_t c = cp.value;
        const int after = i + cp.units;
        if (c == 0x200C)
            return afterVirama() || joinsAround(after) || (nonJoiners_ == NonJoiners::message && betweenArabicLetters(after));
        if (c == 0x200D)
            return afterVirama() || inEmoji(i);
        if (c == 0x200B)
            return betweenUnspacedLetters(after);
        if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x180B && c <= 0x180D) || c == 0x180F) {
            if (previousAsIs_ && standardizedVariant(previous_, c))
                return true;
            return c == 0xFE0F && inEmoji(i);
        }
        if (c >= 0xE0100 && c <= 0xE01EF)
            return previousAsIs_ && hanIdeograph(previous_);
        if (c >= 0xE0020 && c <= 0xE007F)
            return inEmoji(i);
        return false;
    }

    bool afterVirama() const
    {
        return previousAsIs_ && u_getCombiningClass(UChar32(previous_)) == 9;
    }

    // The base before and the marks on it, all shown as written.
    bool baseWhole() const
    {
        return baseAsIs_ && baseHolds_ && marksAsIs_;
    }

    // A letter that joins on its left before, one that joins on its right
    // after, marks that let the joining through between.
    bool joinsAround(int after) const
    {
        const int before = joiningType(base_);
        if (!baseWhole() || !marksTransparent_ || (before != U_JT_LEFT_JOINING && before != U_JT_DUAL_JOINING))
            return false;
        int j = after;
        for (int n = 0; j < text_.size(); ++n) {
            const CodePoint cp = codePointAt(text_, j);
            if (n < kMaxMarksOnBase && nonspacing(cp.value) && !ignorable(cp.value) && joiningType(cp.value) == U_JT_TRANSPARENT) {
                j += cp.units;
                continue;
            }
            const int next = joiningType(cp.value);
            return next == U_JT_RIGHT_JOINING || next == U_JT_DUAL_JOINING;
        }
        return false;
    }

    bool betweenArabicLetters(int after) const
    {
        if (!baseWhole() || !letter(base_) || !uscript_hasScript(UChar32(base_), USCRIPT_ARABIC) || after >= text_.size())
            return false;
        const char32_t next = codePointAt(text_, after).value;
        return letter(next) && uscript_hasScript(UChar32(next), USCRIPT_ARABIC);
    }

    bool betweenUnspacedLetters(int after) const
    {
        if (!baseWhole() || !letter(base_) || after >= text_.size())
            return false;
        const UScriptCode script = scriptOf(base_);
        if (script != USCRIPT_THAI && script != USCRIPT_LAO && script != USCRIPT_KHMER && script != USCRIPT_MYANMAR)
            return false;
        const char32_t next = codePointAt(text_, after).value;
        return letter(next) && scriptOf(next) == script;
    }

    // Whether the code point at i lies inside a recommended emoji sequence.
    // A run of emoji characters is cut into sequences from its start, each
    // the longest recommended one there; the last one found is kept, since
    // the questions come in the text's order.
    bool inEmoji(int i)
    {
        if (i >= emojiScanned_)
            scanEmojiPast(i);
        return i >= emojiFrom_ && i < emojiTo_;
    }

    void scanEmojiPast(int i)
    {
        int p = i;
        while (p > emojiScanned_) {
            const int start = codePointStartBefore(text_, p);
            if (!emojiPart(codePointAt(text_, start).value))
                break;
            p = start;
        }
        while (p <= i) {
            const int end = longestEmojiAt(p);
            if (end > p) {
                emojiFrom_ = p;
                emojiTo_ = end;
                p = end;
            } else {
                p += codePointAt(text_, p).units;
            }
        }
        emojiScanned_ = p;
    }

    // Where the longest recommended sequence at p ends; p where none starts.
    int longestEmojiAt(int p) const
    {
        std::array<int, kMaxEmojiSequence> ends {};
        int count = 0;
        for (int j = p; j < text_.size() && count < kMaxEmojiSequence;) {
            const CodePoint cp = codePointAt(text_, j);
            if (!emojiPart(cp.value))
                break;
            j += cp.units;
            ends[size_t(count++)] = j;
        }
        const auto* units = reinterpret_cast<const UChar*>(text_.utf16());
        for (int n = count; n > 0; --n) {
            const int end = ends[size_t(n - 1)];
            if (u_stringHasBinaryProperty(units + p, end - p, UCHAR_RGI_EMOJI))
                return end;
        }
        return p;
    }

    const QString& text_;
    const Breaks breaks_;
    const NonJoiners nonJoiners_;

    char32_t previous_ = 0;
    bool previousAsIs_ = false;

    // The base that the marks after it sit on, and what is known of them.
    char32_t base_ = 0;
    bool baseAsIs_ = false;
    // It draws (no control, no code, no ignorable): a mark can sit on it.
    bool baseHolds_ = false;
    bool marksAsIs_ = true;
    bool marksTransparent_ = true;
    int marks_ = 0;
    int nonspacing_ = 0;
    bool decomposed_ = true;
    std::array<SeenMark, kMaxMarksOnBase + 8> seenMarks_ {};
    int seen_ = 0;

    int emojiScanned_ = 0;
    int emojiFrom_ = 0;
    int emojiTo_ = 0;
};

// "<U+200D>": at least four upper-case hex digits. Written digit by digit: a
// text can hold thousands of them.
void appendCode(QString& out, char32_t c)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    for (char32_t v = c; v != 0 || n < 4; v >>= 4)
        digits[n++] = kDigits[v & 0xF];
    out += QLatin1String("<U+");
    while (n > 0)
        out += QLatin1Char(digits[--n]);
    out += QLatin1Char('>');
}

QString visible(const QString& text, Breaks breaks, NonJoiners nonJoiners, int limit)
{
    Judge judge(text, breaks, nonJoiners);
    // Most texts hold nothing to show: they are given back as they are.
    QString out;
    bool changed = false;
    for (int i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        const Shown shown = judge.next(i, cp);
        if (!changed) {
            if (shown == Shown::asIs) {
                i += cp.units;
                continue;
            }
            changed = true;
            out.reserve(text.size() + 16);
            out += QStringView(text).left(i);
        }
        // Codes make a text longer; the shown text stays bounded too.
        if (out.size() >= limit) {
            out += kShownCut;
            break;
        }
        switch (shown) {
        case Shown::asIs:
            out += QStringView(text).mid(i, cp.units);
            break;
        case Shown::space:
            out += QLatin1Char(' ');
            break;
        case Shown::code:
            appendCode(out, cp.value);
            break;
        case Shown::cut:
            out += kMarksCut;
            break;
        case Shown::dropped:
            break;
        }
        i += cp.units;
    }
    return changed ? out : text;
}

} // namespace

QString visibleName(const QString& name, int limit)
{
    return visible(name, Breaks::shown, NonJoiners::name, limit);
}

QString visibleLine(const QString& text, int limit)
{
    return visible(text, Breaks::spaces, NonJoiners::name, limit);
}

QString visibleLines(const QString& text, int limit)
{
    return visible(text, Breaks::kept, NonJoiners::message, limit);
}

QString visibleText(const QString& text, VisibleForm form, int limit)
{
    switch (form) {
    case VisibleForm::name:
        return visibleName(text, limit);
    case VisibleForm::line:
        return visibleLine(text, limit);
    case VisibleForm::lines:
        break;
    }
    return visibleLines(text, limit);
}
