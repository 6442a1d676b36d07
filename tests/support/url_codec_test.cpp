/*
 * Unit tests for the URL and escape codecs, each calling one function on literal text. The
 * encoders differ in what they encode: single UTF-16 units, raw bytes, or UTF-8 bytes. The
 * decoders return std::optional and give nullopt for a malformed escape. DecodePercentText runs
 * from a table of charset choices where nullopt marks a rejected text. DecodeNick combines the
 * other decoders, applying each one once.
 */
#include "support/url_codec.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(UrlCodecTest, UrlEncodeUsesUtf16Units)
{
    // A unit above 0xFF is written as four hex digits after one "%", not as UTF-8 bytes: 中 is
    // U+4E2D and becomes %4E2D, while é (U+00E9) becomes %E9. true writes a space as "+", false as
    // %20; letters, digits, "-", "_" and "." are kept, while "~" and the newline are escaped.
    EXPECT_EQ(UrlEncode(u"a b/中", true), u"a+b%2F%4E2D"_s);
    EXPECT_EQ(UrlEncode(u"a b", false), u"a%20b"_s);
    EXPECT_EQ(UrlEncode(u"A-z_0.9~\n", true), u"A-z_0.9%7E%0A"_s);
    EXPECT_EQ(UrlEncode(u"é", true), u"%E9"_s);
}

TEST(UrlCodecTest, AnsiAndUtf8Encoding)
{
    // UrlEncodeAnsi escapes only bytes of 0x80 and above (and the space as "+"), leaving & = / ?.
    // UrlEncodeUtf8 escapes the UTF-8 bytes of non-ASCII characters. UrlEncodeIfWide changes
    // nothing in pure ASCII text, not even its space.
    EXPECT_EQ(UrlEncodeAnsi(QByteArray("a b&c=/?\xC4\xE3")), u"a+b&c=/?%C4%E3"_s);
    EXPECT_EQ(UrlEncodeUtf8(u"红 a&b"), u"%E7%BA%A2+a&b"_s);
    EXPECT_EQ(UrlEncodeIfWide(u"plain text&x"), u"plain text&x"_s);
    EXPECT_EQ(UrlEncodeIfWide(u"店 x"), u"%E5%BA%97+x"_s);
}

TEST(UrlCodecTest, UrlDecode)
{
    // "+" becomes a space and each %XX becomes the one character of that value. Bad hex digits or
    // an escape cut short give nullopt, with the message written through the optional error
    // pointer.
    EXPECT_EQ(UrlDecode(u"a+b%2Fc%41"), u"a b/cA"_s);
    EXPECT_EQ(UrlDecode(u"%E7"), QString(QChar(0xE7))); // no UTF-8 decoding
    QString error;
    EXPECT_FALSE(UrlDecode(u"%zz", &error).has_value());
    EXPECT_EQ(error, u"Invalid hex digit in URL"_s);
    EXPECT_FALSE(UrlDecode(u"abc%4").has_value());
}

TEST(UrlCodecTest, DecodeAsciiPercentKeepsHighCodes)
{
    // Only escapes below 0x80 are decoded, in either hex case; high bytes, invalid digits and a
    // trailing "%" are kept as they are.
    EXPECT_EQ(DecodeAsciiPercent(u"a%3Ab%3ac%E7%BA%zz%"), u"a:b:c%E7%BA%zz%"_s);
}

TEST(UrlCodecTest, DecodeUnicodeEscapes)
{
    EXPECT_EQ(DecodeUnicodeEscapes(u"\\u7ea2\\u8272 dress"), u"红色 dress"_s);
    EXPECT_EQ(DecodeUnicodeEscapes(u"%5Cu7ea2 and \\u8272"), u"红 and \\u8272"_s);
    EXPECT_EQ(DecodeUnicodeEscapes(u"\\ud83d\\ude00"), u"\U0001F600"_s);
    // An escape that is not hex stays as it is and the rest is still decoded.
    EXPECT_EQ(DecodeUnicodeEscapes(u"C:\\users\\u7ea2\\u12"), u"C:\\users红\\u12"_s);
}

TEST(UrlCodecTest, DecodePercentText)
{
    // Utf8OrGbk tries UTF-8 first and uses GBK only when the bytes are not valid UTF-8. Characters
    // already present count with their bytes in the chosen charset, so "店" can be combined with
    // escaped bytes. A "%" without two hex digits, a lone lead byte or a decoded control character
    // rejects the whole text.
    constexpr TEscapeCharset kUtf8 = TEscapeCharset::Utf8;
    constexpr TEscapeCharset kGbk = TEscapeCharset::Utf8OrGbk;
    struct TCase
    {
        const char* name;
        const char16_t* text;
        TEscapeCharset charset;
        std::optional<QString> decoded;
    };
    const TCase cases[] = {
        {"no percent", u"店 a+b", kUtf8, u"店 a+b"_s},
        {"UTF-8", u"%E5%BA%97%20a+b", kUtf8, u"店 a+b"_s},
        {"UTF-8 first where GBK is allowed", u"%E5%BA%97", kGbk, u"店"_s},
        {"GBK", u"%B5%EA%D6%F7", kGbk, u"店主"_s},
        {"GBK not allowed", u"%B5%EA%D6%F7", kUtf8, std::nullopt},
        {"characters keep their bytes", u"店%E4%B8%BB", kUtf8, u"店主"_s},
        {"characters keep their GBK bytes", u"店%D6%F7", kGbk, u"店主"_s},
        {"no hex digits", u"100%好评", kGbk, std::nullopt},
        {"one hex digit", u"%4", kUtf8, std::nullopt},
        {"a lone lead byte", u"%E5", kUtf8, std::nullopt},
        {"a control character", u"a%00b", kGbk, std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DecodePercentText(c.text, c.charset), c.decoded) << c.name;
}

TEST(UrlCodecTest, DecodeNickDecodesEachFormOnce)
{
    EXPECT_EQ(DecodeNick(u"\\u5c0f&amp;&#x738B;%E5%BA%97", TEscapeCharset::Utf8), u"小&王店"_s);
    // What the percent escapes give is not read again as references.
    EXPECT_EQ(DecodeNick(u"%26lt%3B", TEscapeCharset::Utf8), u"&lt;"_s);
    // A nick that is not percent-encoded keeps its percent signs, its references decoded.
    EXPECT_EQ(DecodeNick(u"100%&amp;", TEscapeCharset::Utf8OrGbk), u"100%&"_s);
    EXPECT_EQ(DecodeNick(u"ygsd", TEscapeCharset::Utf8OrGbk), u"ygsd"_s);
}

} // namespace
