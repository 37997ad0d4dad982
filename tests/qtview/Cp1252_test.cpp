/*
 * Checks the CP1252 conversions between byte strings and QString: every nonzero byte decodes to
 * one character and encodes back, characters outside the set, C1 controls whose bytes carry other
 * characters and lone surrogates become "?", and decoding ends at the first zero byte.
 */
#include "loader/qt/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteDecodesToOneCharacterAndEncodesBack) {
    // Byte 0 is left out, as decoding stops there.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const QString text = Cp1252ToUnicode(byte);
        ASSERT_EQ(text.size(), 1) << "byte " << b;
        EXPECT_EQ(UnicodeToCp1252(text), byte) << "byte " << b;
    }
}

TEST(Cp1252, CharactersMapToTheirBytes) {
    struct Case {
        const char16_t* unicode;
        const char* bytes;
    };
    const Case cases[] = {
        {u"Kx-Loader", "Kx-Loader"},
        {u"ä ö ü ß Ä Ö Ü", "\xE4 \xF6 \xFC \xDF \xC4 \xD6 \xDC"},
        {u"doesn´t", "doesn\xB4t"},
        {u"€ „x“ – — ™ Ž Ÿ", "\x80 \x84x\x93 \x96 \x97 \x99 \x8E \x9F"},
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // the five unassigned bytes
        {u"Ж日", "??"},                                                  // outside the set
        {u"a\U0001F600b", "a?b"},                                       // one character, two code units
        {u"\u0080\u0099", "??"},  // C1 controls whose bytes carry other characters
        {u"\xD800x", "?x"},       // a lone surrogate
    };
    // Each case encodes the Unicode text and compares the bytes exactly.
    for (const Case& c : cases) {
        const QString unicode = QString::fromUtf16(c.unicode);
        EXPECT_EQ(UnicodeToCp1252(unicode), std::string(c.bytes)) << unicode.toStdString();
    }
}

TEST(Cp1252, DecodingStopsAtTheTerminatingZero) {
    // The length 10 keeps the zero and the bytes after it in the string; without it the
    // constructor would stop at the zero and the check would prove nothing.
    EXPECT_EQ(Cp1252ToUnicode(std::string("Ger\xE4t\0junk", 10)), QStringLiteral("Gerät"));
    EXPECT_EQ(Cp1252ToUnicode(""), QString());
}
