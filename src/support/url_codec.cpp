#include "support/url_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "support/text.h"

namespace shopharvest {

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The value of count hex digits at text[at], or -1.
int HexAt(QStringView text, qsizetype at, int count)
{
    // The bounds check comes before any read, so a "%" at the end, or one followed by a single
    // digit, gives -1 instead of reading past the view.
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = HexValue(text[at + i]);
        if (digit < 0)
            return -1;
        // For example, "4E" gives 4*16+14 = 78.
        value = value * 16 + digit;
    }
    return value;
}

void AppendPercentByte(QString& out, unsigned byte)
{
    out += u'%';
    // The high nibble comes first, then the low one, so 0xE4 gives "%E4".
    out += QChar(kHexDigits[(byte >> 4) & 0xF]);
    out += QChar(kHexDigits[byte & 0xF]);
}

// The escapes of text as bytes, the characters between them encoded in the charset, read
// back in the charset. Nothing when a "%" begins no escape or the bytes are no text in it.
std::optional<QString> DecodePercentIn(QStringView text, const char* charset)
{
    QStringEncoder encoder(charset);
    // Stateless: bytes of a character cut off at the end are an error, not held back.
    QStringDecoder decoder(charset, QStringDecoder::Flag::Stateless);
    if (!encoder.isValid() || !decoder.isValid())
        return std::nullopt;
    QByteArray bytes;
    qsizetype plainFrom = 0;
    // The search resumes after the last escape (plainFrom), so an escape's hex digits are never
    // taken for text. For example, "a%41b" yields the bytes "a", 0x41 and "b".
    for (qsizetype at = text.indexOf(u'%'); at >= 0; at = text.indexOf(u'%', plainFrom)) {
        const int byte = HexAt(text, at + 1, 2);
        if (byte < 0)
            return std::nullopt;
        // The characters between escapes are encoded in the same charset, so non-ASCII text mixed
        // with escapes joins the bytes it stands for.
        bytes += encoder.encode(text.mid(plainFrom, at - plainFrom));
        bytes += char(byte);
        plainFrom = at + 3;
    }
    bytes += encoder.encode(text.mid(plainFrom));
    QString decoded = decoder.decode(bytes);
    // An encoder error means a character between the escapes cannot be written in the charset, and
    // a decoder error means the bytes are not valid in it.
    if (encoder.hasError() || decoder.hasError())
        return std::nullopt;
    for (QChar c : decoded) {
        // Control characters count as failure. This makes a value like "%0A", or a wrong charset
        // that happens to decode, give nothing, so the caller can fall back.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
    }
    return decoded;
}

} // namespace

QString UrlEncode(QStringView text, bool spaceAsPlus)
{
    QString out;
    // Three characters per unit is enough for every byte-sized code. Wider codes only grow the
    // string.
    out.reserve(text.size() * 3);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
            u == u'-' || u == u'.' || u == u'_') {
            out += c;
        } else if (u == u' ') {
            out += spaceAsPlus ? QStringLiteral("+") : QStringLiteral("%20");
        } else {
            // The code is padded to at least two digits, and wider codes keep all their digits. A
            // newline gives "%0A", "é" gives "%E9" and "中" gives "%4E2D".
            out += u'%' + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        }
    }
    return out;
}

QString UrlEncodeAnsi(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == ' ')
            out += u'+';
        else if (byte >= 0x80)
            AppendPercentByte(out, byte);
        else
            out += QChar(char16_t(byte));
    }
    return out;
}

QString UrlEncodeUtf8(QStringView text)
{
    return UrlEncodeAnsi(text.toUtf8());
}

QString UrlEncodeIfWide(QStringView text)
{
    for (QChar c : text) {
        // A single unit from 0x80 up makes the whole text encoded, and its spaces then become "+"
        // as well.
        if (c.unicode() >= 0x80)
            return UrlEncodeUtf8(text);
    }
    return text.toString();
}

std::optional<QString> UrlDecode(QStringView text, QString* error)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'+') {
            out += u' ';
        } else if (c == u'%') {
            const int code = HexAt(text, i + 1, 2);
            // error is written only on failure and is left untouched when decoding succeeds.
            if (code < 0) {
                if (error)
                    *error = QString::fromUtf16(kInvalidHexDigitInUrl);
                return std::nullopt;
            }
            // Each escape becomes one character, so "%E4%B8%AD" yields three Latin-1 characters,
            // not "中".
            out += QChar(char16_t(code));
            // This skips the two hex digits, and the loop's ++i then moves past them.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString DecodeAsciiPercent(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            const int code = HexAt(text, i + 1, 2);
            // Escapes from 0x80 up, and "%" signs that start no escape, are copied unchanged:
            // "%E4" stays "%E4".
            if (code >= 0 && code < 0x80) {
                out += QChar(char16_t(code));
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

QString DecodeUnicodeEscapes(QStringView text)
{
    const QStringView marker = text.contains(u"%5Cu") ? QStringView(u"%5Cu") : QStringView(u"\\u");
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    // After a decoded escape, at already points past it. After a non-escape, it points past the
    // marker, so the next search always moves forward.
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at)) {
        const int code = HexAt(text, at + marker.size(), 4);
        if (code < 0) {
            at += marker.size();
            continue; // not an escape: it stays as it is
        }
        out += text.mid(copied, at - copied);
        // Each escape yields one UTF-16 unit, so a surrogate pair written as two escapes joins
        // into one character.
        out += QChar(char16_t(code));
        at += marker.size() + 4;
        copied = at;
    }
    out += text.mid(copied);
    return out;
}

std::optional<QString> DecodePercentText(QStringView text, TEscapeCharset charset)
{
    // A text without "%" is returned unchanged, without trying any charset.
    if (!text.contains(u'%'))
        return text.toString();
    // UTF-8 is tried first. GB18030 is tried only when the caller allows it, and only after UTF-8
    // failed.
    if (std::optional<QString> decoded = DecodePercentIn(text, "UTF-8"))
        return decoded;
    if (charset == TEscapeCharset::Utf8OrGbk)
        return DecodePercentIn(text, "GB18030");
    return std::nullopt;
}

QString DecodeNick(QStringView nick, TEscapeCharset charset)
{
    const QString referenced =
        DecodeNamedEntities(DecodeNumericReferences(DecodeUnicodeEscapes(nick)));
    // When percent decoding gives nothing, as with "100%好评店" where "%好" starts no escape, the text
    // after reference decoding is kept.
    return DecodePercentText(referenced, charset).value_or(referenced);
}

} // namespace shopharvest
