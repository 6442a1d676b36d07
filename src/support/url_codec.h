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

} // namespace shopharvest
