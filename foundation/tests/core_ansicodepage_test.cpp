/*
 * Checks fromAnsi() and toAnsi() against Windows-1250: known letters, bytes the page leaves
 * undefined, a round trip of all 256 byte values, and characters the page lacks.
 */
#include "AnsiCodePage.h"

#include <gtest/gtest.h>

TEST(AnsiCodePage, ReadsCzechLettersAndControlBytes)
{
    // "Žluťoučký kůň" in Windows-1250
    const QByteArray bytes("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2", 13);
    EXPECT_EQ(fromAnsi(bytes), QStringLiteral(u"Žluťoučký kůň"));
    // The explicit length keeps the zero byte as part of the input; without it the array would end
    // there and be empty.
    EXPECT_EQ(fromAnsi(QByteArray("\0a\x7F", 3)), QString(QChar(0)) + QStringLiteral(u"a") + QChar(0x7F));
    EXPECT_EQ(fromAnsi(QByteArray("\x80\xA0\xFF")), QStringLiteral(u"\u20AC\u00A0\u02D9"));
}

TEST(AnsiCodePage, UndefinedBytesReadAsTheC1ControlOfTheSameNumber)
{
    // The casts through unsigned char matter where char is signed: '\x81' would otherwise widen to
    // a negative number.
    for (const char b : {'\x81', '\x83', '\x88', '\x90', '\x98'})
        EXPECT_EQ(fromAnsi(QByteArray(1, b)), QString(QChar(static_cast<unsigned char>(b))))
            << int(static_cast<unsigned char>(b));
}

TEST(AnsiCodePage, EveryByteRoundTrips)
{
    // Holds only while no two bytes read as the same character, the undefined ones included.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
}

TEST(AnsiCodePage, UnmappableCharactersWriteAsQuestionMark)
{
    struct Case { QString text; QByteArray bytes; };
    const Case cases[] = {
        {QStringLiteral(u"ÿ"), "?"},                       // Latin-1 letter missing from the page
        {QStringLiteral(u"a\u4E2Db"), "a?b"},
        {QStringLiteral(u"\U0001F600x"), "?x"},            // a surrogate pair is one character
        {QString(QChar(0xD800)) + QStringLiteral(u"x"), "?x"},             // a lone surrogate
        {QString(QChar(0xFFFD)), "?"},
        {QString(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toAnsi(c.text), c.bytes) << c.text.toStdString();
}
