#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace shopharvest {

// Percent-encoding of UTF-16 units: letters, digits, "-", "." and "_" stay, a space becomes
// "+" (spaceAsPlus) or "%20", any other unit "%" and its upper-case hex code of at least two
// digits ("中" gives "%4E2D").
QString UrlEncode(QStringView text, bool spaceAsPlus);
// Bytes as the marketplace's query strings want them: space to "+", every byte from 0x80 to
// "%XX", all other bytes as they are ("&", "=", "/" and "?" included).
QString UrlEncodeAnsi(const QByteArray& bytes);
QString UrlEncodeUtf8(QStringView text);
// UrlEncodeUtf8 when the text holds any non-ASCII character, otherwise the text unchanged.
QString UrlEncodeIfWide(QStringView text);

inline constexpr char16_t kInvalidHexDigitInUrl[] = u"Invalid hex digit in URL";
// "+" to a space and "%XX" to the character of that code (no UTF-8 decoding); nothing, with
// kInvalidHexDigitInUrl in error, when a "%" is not followed by two hex digits.
std::optional<QString> UrlDecode(QStringView text, QString* error = nullptr);
// Every "%XX" of a code below 0x80 to its character; other percent sequences stay.
QString DecodeAsciiPercent(QStringView text);
// Every "\uXXXX" (or, when the text holds "%5Cu", every "%5CuXXXX") to its character. An
// escape whose four characters are not hex stays as it is.
QString DecodeUnicodeEscapes(QStringView text);

// How the bytes of percent escapes become text: as UTF-8, or, for a page that is GBK, as GBK
// when they are no UTF-8.
enum class TEscapeCharset
{
    Utf8,
    Utf8OrGbk,
};
// The text of a percent-encoded value: its "%XX" escapes are bytes, the characters between
// them stand for their own bytes, and the whole is read in the charset. Nothing when a "%"
// begins no escape, or when the bytes make no text, or text with a control character, in
// either charset; a text without "%" is itself.
std::optional<QString> DecodePercentText(QStringView text, TEscapeCharset charset);
// A seller nick as any of a page's sources gives it, as the item record, the log and the shop
// filters take it: "\uXXXX" escapes, then character references (numeric, then named), then
// percent escapes (DecodePercentText) decoded. A nick that holds none stays as it is, and so
// do the percent signs of one that is not percent-encoded ("100%好评店").
QString DecodeNick(QStringView nick, TEscapeCharset charset);

} // namespace shopharvest
