/*
 * Text helpers for the sample market: UTF-8 decoding, GBK conversion through iconv, HTML and JSON
 * escapes, several percent encodings, a stored-title transform and price formatting from cents.
 * Each function is pure and independent apart from the shared decoder and hex writer.
 */
#include "world_text.h"

#include <cerrno>
#include <vector>

#include <iconv.h>

namespace shopharvest::market::world_text {

namespace {

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed bytes come back as themselves.
char32_t NextCodePoint(std::string_view text, size_t& i)
{
    // The lead byte picks the sequence length. Bytes 0x80–0xBF and lone ASCII come back as
    // one-byte code points.
    const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        extra = 3;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    }
    // A sequence that would run past the end returns only its lead byte and advances one byte.
    if (extra > 0 && i + size_t(extra) >= text.size()) {
        ++i;
        return lead;
    }
    for (int k = 1; k <= extra; ++k)
        code = (code << 6) | (byte(i + size_t(k)) & 0x3F);
    i += size_t(extra) + 1;
    return code;
}

void AppendHex(std::string& out, unsigned value, int digits)
{
    // Writes exactly digits upper-case hex digits, most significant first. Example: 0x4E2D with 4
    // digits gives "4E2D".
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

bool IsVoicedKatakana(char32_t c)
{
    // A fixed list of code points that StoredTitle rewrites.
    static constexpr char32_t kVoiced[] = {0x30AC, 0x30AE, 0x30B0, 0x30B2, 0x30B4, 0x30B6, 0x30B8,
                                           0x30BA, 0x30BC, 0x30BE, 0x30C0, 0x30C2, 0x30C5, 0x30C7,
                                           0x30C9, 0x30D0, 0x30D3, 0x30D6, 0x30D9, 0x30DC, 0x30D1,
                                           0x30D4, 0x30D7, 0x30DA, 0x30DD, 0x30F4};
    for (char32_t voiced : kVoiced) {
        if (c == voiced)
            return true;
    }
    return false;
}

} // namespace

std::optional<std::string> ToGbk(std::string_view utf8)
{
    // Falls back to GB18030 where GBK is unavailable; nullopt when neither converter opens.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1))
        cd = iconv_open("GB18030", "UTF-8");
    if (cd == iconv_t(-1))
        return std::nullopt;
    std::string input(utf8);
    // Twice the input plus 16 bytes is room for the converted text.
    std::vector<char> output(input.size() * 2 + 16);
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    // Any conversion failure, such as a character GBK cannot write, gives nullopt instead of
    // partial text.
    const size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        return std::nullopt;
    // The used length is the buffer size minus what iconv left free.
    return std::string(output.data(), output.size() - outLeft);
}

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string JsonUnicodeEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\u0022";
            break;
        case '&':
            out += "\\u0026";
            break;
        case '\\':
            out += "\\u005c";
            break;
        case '<':
            out += "\\u003c";
            break;
        case '>':
            out += "\\u003e";
            break;
        case '=':
            out += "\\u003d";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only quotes, ampersands and apostrophes become entities; angle brackets pass through.
std::string JsonEntityEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '\'')
            out += "&#39;";
        else
            out += c;
    }
    return out;
}

std::string PercentEncodeUtf8(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Keeps only unreserved ASCII; every other byte, each UTF-8 byte included, becomes %XX.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            out += c;
        } else {
            out += '%';
            AppendHex(out, byte, 2);
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text, bool plusAsSpace)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a % followed by two hex digits decodes; a malformed or truncated escape is copied
        // as it is.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else if (text[i] == '+' && plusAsSpace) {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Utf16PercentEncode(std::string_view utf8)
{
    std::string out;
    // Works on code points rather than bytes, so the output is UTF-16 based.
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, i);
        const auto unit = [&out](unsigned value) {
            out += '%';
            // Units up to 0xFF take two digits, larger ones four. Example: "/" gives %2F and 中
            // gives %4E2D.
            AppendHex(out, value, value > 0xFF ? 4 : 2);
        };
        // Unlike PercentEncodeUtf8, "~" is escaped and a space becomes "+".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else if (c > 0xFFFF) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(unsigned(c));
        }
    }
    return out;
}

std::string StoredTitle(std::string_view plain)
{
    std::string out;
    for (size_t i = 0; i < plain.size();) {
        const size_t start = i;
        // start keeps the sequence's bytes so they can be copied unchanged.
        const char32_t c = NextCodePoint(plain, i);
        if (IsVoicedKatakana(c)) {
            out += 'j';
            // Example: U+30AC is written as "j30AC".
            AppendHex(out, unsigned(c), 4);
        } else {
            out.append(plain.substr(start, i - start));
        }
    }
    size_t quotes = 0;
    for (char c : out)
        quotes += c == '"' ? 1 : 0;
    // An odd number of quotes gets the last one doubled. Example: a"b becomes a""b.
    if (quotes % 2 == 1)
        out.insert(out.rfind('"'), 1, '"');
    return out;
}

std::string PriceWithCents(long long cents)
{
    // The fraction is padded to two digits. Example: 1205 gives "12.05".
    std::string fraction = std::to_string(cents % 100);
    if (fraction.size() < 2)
        fraction.insert(0, 1, '0');
    return std::to_string(cents / 100) + "." + fraction;
}

std::string StoredAmount(long long cents)
{
    // Trailing zeros of the fraction are dropped: 1200 gives "12", 1250 gives "12.5" and 1205
    // gives "12.05".
    std::string out = std::to_string(cents / 100);
    const long long fraction = cents % 100;
    if (fraction != 0) {
        out += '.';
        out += char('0' + fraction / 10);
        if (fraction % 10 != 0)
            out += char('0' + fraction % 10);
    }
    return out;
}

} // namespace shopharvest::market::world_text
