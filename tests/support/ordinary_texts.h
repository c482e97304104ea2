#pragma once

// Ordinary sentences and names in many scripts, as their writers write
// them: tone marks on upper vowels, joiners after a virama, non-joiners of
// Persian spelling, the U+200B that Thai, Lao, Khmer and Myanmar put between
// words, points, stacks, variation sequences and emoji sequences. Every view
// shows each as written.

#include <QString>

#include <vector>

namespace testing {

struct OrdinaryText {
    const char* what;
    QString text;
    // A name can hold it too. A non-joiner after a letter that does not join
    // on its left draws nothing in a name and keeps its code there; messages
    // write it so.
    bool asName;
};

// '|' stands for a zero-width non-joiner, '^' for a zero-width joiner and
// '~' for U+200B, so that the texts read as they are written.
inline QString written(const char* utf8)
{
    QString text = QString::fromUtf8(utf8);
    text.replace(QLatin1Char('|'), QChar(0x200C));
    text.replace(QLatin1Char('^'), QChar(0x200D));
    text.replace(QLatin1Char('~'), QChar(0x200B));
    return text;
}

inline QString emoji(const char32_t* text)
{
    return QString::fromUcs4(text);
}

inline std::vector<OrdinaryText> ordinaryTexts()
{
    const QString vietnamese = QString::fromUtf8("Tiếng Việt rất đẹp, cảm ơn bạn nhiều");
    return {
        {"Thai, tone marks on upper vowels", written("พรุ่งนี้เพื่อนที่ชื่อสมชายจะมาหาฉันที่นี่"), true},
        {"Thai, words apart by U+200B", written("ฉัน~รัก~เมือง~ไทย~ที่~นี่"), true},
        {"Khmer", written("ខ្ញុំ~ចង់~ទៅ~ផ្សារ~ថ្ងៃ~នេះ"), true},
        {"Khmer, a name", written("សុខ ចាន់ថា"), true},
        {"Lao", written("ສະບາຍດີ~ເພື່ອນ~ຂອງ~ຂ້ອຍ"), true},
        {"Myanmar", written("မင်္ဂလာပါ~သူငယ်ချင်း~နေကောင်းလား"), true},
        {"Devanagari, joiners after a virama", written("नमस्ते, मेरा नाम राज है। क्^ष क्|ष र्^य"), true},
        {"Bengali, a non-joiner after the virama", written("আমি বাংলায় গান গাই, থাক্|বে, র্^যাব"), true},
        {"Tamil", written("வணக்கம் நண்பரே, ஸ்ரீ"), true},
        {"Sinhala, the yansaya and the rakaransaya", written("ආයුබෝවන්, ශ්^රී ලංකාව, ජ්^යෙෂ්ඨ"), true},
        {"Tibetan stacks", written("བཀྲ་ཤིས་བདེ་ལེགས། བསྒྲུབས། ཧཱུྃ"), true},
        {"Arabic with its vowels", written("مرحبا بالعالم، السَّلَامُ عَلَيْكُمْ"), true},
        {"Persian, a name", written("کتاب|های من"), true},
        {"Persian, 21 non-joiners",
         written("نمی|دانم چرا کتاب|ها و دفتر|ها را به خانه|ها نمی|برند؛ آن|ها می|گویند ابر|ها و درخت|ها و کار|ها و باغ|ها و گل|ها و سنگ|ها و "
                 "شهر|ها و کوه|ها و دریا|ها و راه|ها و روز|ها و شب|ها و سال|ها می|گذرند و خطر|داشته"),
         false},
        {"Urdu", written("میں آپ سے مل کر بہت خوش ہوں"), true},
        {"Hebrew with points", written("שָׁלוֹם עֲלֵיכֶם"), true},
        {"Vietnamese, composed", vietnamese, true},
        {"Vietnamese, decomposed", vietnamese.normalized(QString::NormalizationForm_D), true},
        {"Japanese with ideographic variation sequences", emoji(U"葛\U000E0100飾区の辻\U000E0101さん、こんにちは。か\u3099"), true},
        {"a CJK compatibility variant", emoji(U"\u8279\uFE00\u349E\uFE00"), true},
        {"Mongolian with a free variation selector", emoji(U"\u1820\u180B\u1821"), true},
        {"Korean", written("안녕하세요, 친구야"), true},
        {"a red heart", emoji(U"Bob\u2764\uFE0F"), true},
        {"a family", emoji(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"), true},
        {"skin tones", emoji(U"\U0001F44D\U0001F3FD \U0001F469\U0001F3FE\u200D\U0001F4BB \U0001F469\U0001F3FB\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468\U0001F3FC"), true},
        {"keycaps", emoji(U"1\uFE0F\u20E3 #\uFE0F\u20E3 *\uFE0F\u20E3"), true},
        {"subdivision flags", emoji(U"\U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"), true},
        {"a rainbow flag and a face exhaling", emoji(U"\U0001F3F3\uFE0F\u200D\U0001F308 \U0001F62E\u200D\U0001F4A8 \u263A\uFE0F"), true},
    };
}

} // namespace testing
