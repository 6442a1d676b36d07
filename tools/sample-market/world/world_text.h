#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text helpers of the generated marketplace. Everything is UTF-8 inside the world; pages are
// turned into the bytes the marketplace sends only when they are answered.
namespace shopharvest::market::world_text {

// The text in GBK; nothing when a character has no GBK code.
std::optional<std::string> ToGbk(std::string_view utf8);

// Text for an HTML text node or a double-quoted attribute: & " ' < > as references.
std::string HtmlEscape(std::string_view text);
// Text for a JSON string whose reader turns "\uXXXX" escapes back: quote, ampersand,
// backslash and angle brackets escaped that way.
std::string JsonUnicodeEscape(std::string_view text);
// Text for a JSON string whose reader knows no escapes: quote and ampersand as HTML entities.
std::string JsonEntityEscape(std::string_view text);

// Percent-encoding of the UTF-8 bytes; letters, digits and "-._~" stay.
std::string PercentEncodeUtf8(std::string_view text);
// "%XX" to its byte and, with plusAsSpace, "+" to a space. Malformed escapes stay as they are.
std::string PercentDecode(std::string_view text, bool plusAsSpace);
// The form the list reader encodes a keyword in: every UTF-16 unit that is no letter, digit,
// "-", "." or "_" as "%" and its upper-case hex code of at least two digits; a space as "+".
std::string Utf16PercentEncode(std::string_view utf8);

// A list title as the reader stores it: each voiced katakana as "j" and its four hex digits,
// and the last double quote doubled when the title holds an odd number of them.
std::string StoredTitle(std::string_view plain);

// "59.00" for 5900 cents.
std::string PriceWithCents(long long cents);
// The stored amount as text: "59", "12.5", "0.99".
std::string StoredAmount(long long cents);

} // namespace shopharvest::market::world_text
