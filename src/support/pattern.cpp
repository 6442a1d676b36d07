/*
 * Finds, extracts and replaces regular-expression matches in UTF-16 text with PCRE2. Compile looks
 * a pattern up in the thread's cache, then in the shared locked cache, and only then compiles it
 * with JIT and checks it for the literal "A.*?B" shape. TMatchWalker then walks the matches,
 * either by pcre2_match under the thread's limited match context or by plain text search.
 * TTemplate turns each match into text with "$n" references, and TPieceCollector applies the
 * extraction options to the pieces. Positions returned by PatternPos and CollectMatches are
 * 1-based, and compile and match failures are thrown as TPatternError, which only CollectMatches
 * catches.
 */
#include "support/pattern.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Selects the 16-bit PCRE2 functions, which match QString's UTF-16 code units, so subjects and
// patterns are passed without conversion.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "support/balanced_block.h"
#include "support/text.h"

namespace shopharvest {

TPatternError::TPatternError(const QString& message) : std::runtime_error(message.toStdString())
{}

namespace {

// Dot matches newlines too, and "$" matches only at the very end of the subject, not before a
// final newline.
constexpr uint32_t kCompileOptions = PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY;
// Bounds the backtracking one match may do; a page built to explode a lazy pattern fails the
// step instead of hanging the worker.
constexpr uint32_t kMatchLimit = 50'000'000;
// Set alongside the match limit on each thread's match context.
constexpr uint32_t kDepthLimit = 250'000;
// Each thread's JIT stack starts at 32 KiB and may grow to 8 MiB.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 8 * 1024 * 1024;
// Template references above group 14 insert nothing.
constexpr int kMaxTemplateGroup = 14;
// A cache that reaches this many patterns is emptied whole, not trimmed.
constexpr qsizetype kCacheLimit = 512;

// Deleters that let unique_ptr free each PCRE2 object with its own free function.
struct TCodeDeleter
{
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TMatchDataDeleter
{
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct TMatchContextDeleter
{
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct TJitStackDeleter
{
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// Patterns of the form "A.*?B", "(A.*?B)" or "A(.*?)B" with literal A and B are the bulk of
// list and element extraction; they are found with plain text search, which gives the same
// matches (with dot-matches-all the first A that has a B behind it starts the leftmost
// match, and its B is the nearest one) several times faster than backtracking.
struct TLiteralSpan
{
    // Which capture group the span stands for: none, the whole match as group 1, or the text
    // between prefix and suffix as group 1.
    enum TGroup
    {
        kNoGroup,
        kWholeGroup,
        kInnerGroup
    };
    QString prefix;
    QString suffix;
    TGroup group = kNoGroup;
};

// Empty text is refused too, so ".*?B" and "A.*?" go to PCRE2.
bool IsLiteralText(QStringView text)
{
    static const QStringView kSpecial = u"\\^$.[]|()?*+{}";
    return !text.isEmpty() &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return kSpecial.contains(c); });
}

std::optional<TLiteralSpan> LiteralSpanOf(QStringView pattern)
{
    TLiteralSpan span;
    // "(<li>.*?</li>)" becomes kWholeGroup with "<li>" and "</li>". "(a).*?(b)" strips to
    // "a).*?(b", whose prefix is not literal, so it falls back to PCRE2.
    if (pattern.startsWith(u'(') && pattern.endsWith(u')') && !pattern.contains(u"(.*?)")) {
        span.group = TLiteralSpan::kWholeGroup;
        pattern = pattern.sliced(1, pattern.size() - 2);
    }
    QStringView lazy = u".*?";
    // "<a>(.*?)</a>" becomes kInnerGroup with "<a>" and "</a>".
    if (span.group == TLiteralSpan::kNoGroup && pattern.contains(u"(.*?)")) {
        span.group = TLiteralSpan::kInnerGroup;
        lazy = u"(.*?)";
    }
    const qsizetype at = pattern.indexOf(lazy);
    if (at < 0)
        return std::nullopt;
    const QStringView prefix = pattern.first(at);
    const QStringView suffix = pattern.sliced(at + lazy.size());
    if (!IsLiteralText(prefix) || !IsLiteralText(suffix))
        return std::nullopt;
    span.prefix = prefix.toString();
    span.suffix = suffix.toString();
    return span;
}

// Hashes a pattern's characters, whether held or only viewed.
struct TPatternHash
{
    using is_transparent = void;
    // Hashing views lets the caches, together with std::equal_to<>, be searched with a
    // u16string_view without building a key string.
    size_t operator()(std::u16string_view text) const noexcept
    {
        return std::hash<std::u16string_view>{}(text);
    }
};

struct TCompiledPattern
{
    std::unique_ptr<pcre2_code, TCodeDeleter> code;
    // The number of capture groups, read from the compiled code; Group refuses numbers above it.
    uint32_t groupCount = 0;
    // Set when the pattern has the literal-span shape. Next then bypasses pcre2_match, though the
    // code is still compiled and checked.
    std::optional<TLiteralSpan> literalSpan;
};

// Compiled patterns and the match context of one thread. PCRE2 code is shareable, but a
// per-thread cache needs no lock and each worker sees the same few hundred patterns.
struct TThreadPatterns
{
    // Looked up by the pattern's characters as they are given, without copying them.
    std::unordered_map<std::u16string, std::shared_ptr<const TCompiledPattern>, TPatternHash,
                       std::equal_to<>>
        cache;
    // Carries the match and depth limits and the JIT stack for every pcre2_match on this thread.
    std::unique_ptr<pcre2_match_context, TMatchContextDeleter> context;
    std::unique_ptr<pcre2_jit_stack, TJitStackDeleter> jitStack;

    TThreadPatterns()
        : context(pcre2_match_context_create(nullptr)),
          jitStack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr))
    {
        pcre2_set_match_limit(context.get(), kMatchLimit);
        pcre2_set_depth_limit(context.get(), kDepthLimit);
        // With a null callback, the data argument is the stack itself, used by each JIT match that
        // runs with this context.
        pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());
    }
};

TThreadPatterns& ThreadPatterns()
{
    // Built on a thread's first use and freed when the thread ends.
    thread_local TThreadPatterns patterns;
    return patterns;
}

QString ErrorText(int code)
{
    PCRE2_UCHAR16 buffer[256];
    // A negative length, for an unknown code or a message too long for the buffer, gives "error N"
    // instead.
    const int length = pcre2_get_error_message(code, buffer, std::size(buffer));
    if (length < 0)
        return QStringLiteral("error %1").arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

// The patterns compiled by any thread. A thread's own cache is looked at first and needs no
// lock; this one spares every further worker the compiling (with JIT) of the same patterns.
// Compiled code is read-only while matching, so threads share it.
struct TSharedPatterns
{
    // Guards only the shared cache; compiling happens outside it.
    std::mutex mutex;
    std::unordered_map<std::u16string, std::shared_ptr<const TCompiledPattern>, TPatternHash,
                       std::equal_to<>>
        cache;
};

TSharedPatterns& SharedPatterns()
{
    static TSharedPatterns patterns;
    return patterns;
}

std::shared_ptr<const TCompiledPattern> CompileNew(QStringView pattern);

std::shared_ptr<const TCompiledPattern> Compile(QStringView pattern)
{
    TThreadPatterns& patterns = ThreadPatterns();
    // The key views the pattern's characters, and a string is built only when an entry is
    // inserted.
    const std::u16string_view key(pattern.utf16(), size_t(pattern.size()));
    if (const auto found = patterns.cache.find(key); found != patterns.cache.end())
        return found->second;

    std::shared_ptr<const TCompiledPattern> compiled;
    TSharedPatterns& shared = SharedPatterns();
    {
        const std::lock_guard lock(shared.mutex);
        if (const auto found = shared.cache.find(key); found != shared.cache.end())
            compiled = found->second;
    }
    if (!compiled) {
        compiled = CompileNew(pattern); // outside the lock: compiling takes a while
        const std::lock_guard lock(shared.mutex);
        // Emptying the cache does not free patterns still in use, because walkers hold them by
        // shared_ptr.
        if (shared.cache.size() >= kCacheLimit)
            shared.cache.clear();
        // Another thread may have compiled it meanwhile: all take the one kept.
        compiled = shared.cache.try_emplace(std::u16string(key), compiled).first->second;
    }
    // The same all-at-once emptying, applied to the thread's own cache.
    if (patterns.cache.size() >= kCacheLimit)
        patterns.cache.clear();
    // A TPatternError thrown by CompileNew leaves no entry in either cache, so a bad pattern is
    // compiled and reported again on each use.
    patterns.cache.emplace(std::u16string(key), compiled);
    return compiled;
}

std::shared_ptr<const TCompiledPattern> CompileNew(QStringView pattern)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    static const char16_t kEmpty[1] = {0};
    // A null view has no characters pointer, so kEmpty gives PCRE2 a valid one with length zero.
    const auto* text = reinterpret_cast<PCRE2_SPTR16>(pattern.isNull() ? kEmpty : pattern.utf16());
    pcre2_code* code = pcre2_compile(text, size_t(pattern.size()), kCompileOptions, &errorCode,
                                     &errorOffset, nullptr);
    if (!code) {
        // The message names the PCRE2 error, the offset into the pattern and the pattern itself.
        throw TPatternError(QStringLiteral("Pattern error: %1 at offset %2 of \"%3\"")
                                .arg(ErrorText(errorCode))
                                .arg(errorOffset)
                                .arg(pattern));
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without JIT the interpreter still matches
    auto compiled = std::make_shared<TCompiledPattern>();
    compiled->code.reset(code);
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &compiled->groupCount);
    compiled->literalSpan = LiteralSpanOf(pattern);
    return compiled;
}

// Walks the matches of one pattern over one subject. The next search starts right after
// the previous match, one character further when that match was empty.
class TMatchWalker final
{
public:
    // Compiling may throw TPatternError. The match data is sized for the pattern's groups.
    TMatchWalker(QStringView pattern, QStringView subject, qsizetype from = 0)
        : m_pattern(Compile(pattern)), m_subject(subject),
          m_data(pcre2_match_data_create_from_pattern(m_pattern->code.get(), nullptr)), m_next(from)
    {}

    bool Next()
    {
        // After an empty match at the end, m_next is one past the end, which ends the walk.
        if (m_next > m_subject.size())
            return false;
        if (m_pattern->literalSpan)
            return NextLiteralSpan(*m_pattern->literalSpan);
        static const char16_t kEmpty[1] = {0};
        const auto* text =
            reinterpret_cast<PCRE2_SPTR16>(m_subject.isNull() ? kEmpty : m_subject.utf16());
        // The start offset lets "\b" and lookbehind see the text before it.
        const int rc = pcre2_match(m_pattern->code.get(), text, size_t(m_subject.size()),
                                   size_t(m_next), 0, m_data.get(), ThreadPatterns().context.get());
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        // Any other failure, including reaching kMatchLimit or kDepthLimit, is thrown as
        // TPatternError.
        if (rc < 0)
            throw TPatternError(QStringLiteral("Pattern error: %1").arg(ErrorText(rc)));
        m_ovector = pcre2_get_ovector_pointer(m_data.get());
        const qsizetype start = Start(0);
        const qsizetype end = End(0);
        // An empty match at 5 makes the next search start at 6, so the walk cannot stall.
        m_next = end > start ? end : end + 1;
        return true;
    }

    // 0-based code-unit offsets of the last match, read only after Next returned true.
    qsizetype Start(uint32_t group) const { return qsizetype(m_ovector[2 * group]); }
    qsizetype End(uint32_t group) const { return qsizetype(m_ovector[2 * group + 1]); }

    // A group that took no part, or that the pattern does not have, is empty.
    QStringView Group(int group) const
    {
        // For literal spans groupCount is at most 1, so this check keeps reads inside the
        // four-entry m_literalOvector.
        if (group < 0 || uint32_t(group) > m_pattern->groupCount ||
            m_ovector[2 * group] == PCRE2_UNSET)
            return {};
        return m_subject.mid(Start(uint32_t(group)), End(uint32_t(group)) - Start(uint32_t(group)));
    }

private:
    bool NextLiteralSpan(const TLiteralSpan& span)
    {
        // For subject "x<b>1</b><b>2</b>" with "<b>" and "</b>", start is 1, inner 4, close 5 and
        // end 9, and the next search begins at 9.
        const qsizetype start = m_subject.indexOf(span.prefix, m_next);
        if (start < 0)
            return false;
        const qsizetype inner = start + span.prefix.size();
        const qsizetype close = m_subject.indexOf(span.suffix, inner);
        // No suffix after the first prefix means none after any later prefix either, so the walk
        // ends.
        if (close < 0)
            return false;
        const qsizetype end = close + span.suffix.size();
        // Slots 0 and 1 hold the whole match; slots 2 and 3 hold group 1.
        m_literalOvector = {PCRE2_SIZE(start), PCRE2_SIZE(end), PCRE2_UNSET, PCRE2_UNSET};
        if (span.group == TLiteralSpan::kWholeGroup) {
            m_literalOvector[2] = PCRE2_SIZE(start);
            m_literalOvector[3] = PCRE2_SIZE(end);
        } else if (span.group == TLiteralSpan::kInnerGroup) {
            m_literalOvector[2] = PCRE2_SIZE(inner);
            m_literalOvector[3] = PCRE2_SIZE(close);
        }
        m_ovector = m_literalOvector.data();
        // The prefix is never empty, so a match is never empty and needs no step past it.
        m_next = end;
        return true;
    }

    std::shared_ptr<const TCompiledPattern> m_pattern;
    QStringView m_subject;
    std::unique_ptr<pcre2_match_data, TMatchDataDeleter> m_data;
    std::array<PCRE2_SIZE, 4> m_literalOvector{};
    // Points into m_data after a PCRE2 match, or at m_literalOvector after a literal-span match.
    PCRE2_SIZE* m_ovector = nullptr;
    qsizetype m_next;
};

// A template cut into literal runs and group references.
class TTemplate final
{
public:
    // "\x" puts x in literally, and "$n" or "${n}" takes one or two digits as a group number.
    // "$123" gives group 12 followed by "3". "$x", an unclosed "${1", and a lone trailing "\" or
    // "$" stay literal text.
    explicit TTemplate(QStringView text)
    {
        QString literal;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\\' && i + 1 < text.size()) {
                literal += text[++i];
                continue;
            }
            if (c == u'$' && i + 1 < text.size()) {
                qsizetype j = i + 1;
                const bool braced = text[j] == u'{';
                if (braced)
                    ++j;
                qsizetype digitsEnd = j;
                while (digitsEnd < text.size() && digitsEnd - j < 2 && text[digitsEnd].isDigit())
                    ++digitsEnd;
                const bool closed = !braced || (digitsEnd < text.size() && text[digitsEnd] == u'}');
                if (digitsEnd > j && closed) {
                    if (!literal.isEmpty())
                        m_pieces.push_back({std::move(literal), -1});
                    literal.clear();
                    m_pieces.push_back({{}, text.mid(j, digitsEnd - j).toInt()});
                    // Leaves i on the last consumed character, the "}" or the last digit, for the
                    // loop's ++i.
                    i = braced ? digitsEnd : digitsEnd - 1;
                    continue;
                }
            }
            literal += c;
        }
        if (!literal.isEmpty())
            m_pieces.push_back({std::move(literal), -1});
    }

    // Literal pieces are copied. Group pieces insert the group's text, or nothing for an absent
    // group or one above kMaxTemplateGroup.
    void AppendTo(QString& out, const TMatchWalker& match) const
    {
        for (const TPiece& piece : m_pieces) {
            if (piece.group < 0)
                out += piece.literal;
            else if (piece.group <= kMaxTemplateGroup)
                out += match.Group(piece.group);
        }
    }

    QString Apply(const TMatchWalker& match) const
    {
        QString out;
        AppendTo(out, match);
        return out;
    }

private:
    struct TPiece
    {
        QString literal;
        // -1 marks a literal piece.
        int group = -1;
    };
    std::vector<TPiece> m_pieces;
};

QString StripPieceBreaks(QString piece)
{
    // CRLF pairs are removed first, then lone LFs; a lone CR is kept.
    piece.replace(QStringLiteral("\r\n"), QString());
    piece.remove(u'\n');
    return piece;
}

// Gathers the pieces of one extraction with the option rules shared by the extractors.
// Add returns false when no further piece is wanted.
class TPieceCollector final
{
public:
    TPieceCollector(TExtractOptions options, qsizetype subjectSize) : m_options(options)
    {
        // Reserves room for about the subject's length, capped at 1 << 20 characters.
        m_result.reserve(std::min<qsizetype>(subjectSize, 1 << 20));
    }

    bool Add(QStringView piece)
    {
        // Counts every piece, so secondOnly takes the second match even when a piece is empty.
        ++m_count;
        if (m_options.stripBreaks) {
            const QString stripped = StripPieceBreaks(piece.toString());
            return Store(stripped);
        }
        return Store(piece);
    }

    // The template applied straight into the result when no option needs the piece alone.
    bool AddMatch(const TTemplate& tmpl, const TMatchWalker& match)
    {
        // secondOnly and stripBreaks need the piece as a string of its own, so these cases go
        // through Add.
        if (m_options.stripBreaks || m_options.secondOnly)
            return Add(tmpl.Apply(match));
        ++m_count;
        tmpl.AppendTo(m_result, match);
        return Finish();
    }

    QString Result()
    {
        // Removes only the CRLF that Finish added after the last piece.
        if (m_options.joinLines && m_result.endsWith(QStringLiteral("\r\n")))
            m_result.chop(2);
        return std::move(m_result);
    }

private:
    bool Store(QStringView piece)
    {
        // With secondOnly, the second piece replaces everything gathered so far and stops the
        // walk. With fewer than two pieces, the first one is kept.
        if (m_count == 2 && m_options.secondOnly) {
            m_result = piece.toString();
            return false;
        }
        m_result += piece;
        return Finish();
    }

    // Adds the CRLF separator under joinLines. Under firstOnly it returns false, which stops the
    // walk after the first piece.
    bool Finish()
    {
        if (m_options.joinLines)
            m_result += QStringLiteral("\r\n");
        return !m_options.firstOnly;
    }

    TExtractOptions m_options;
    QString m_result;
    int m_count = 0;
};

} // namespace

QString ExtractByPattern(QStringView subject, QStringView pattern, QStringView tmpl,
                         TExtractOptions options)
{
    // An empty subject returns at once, before the pattern is compiled, so a bad pattern raises no
    // error here.
    if (subject.isEmpty())
        return {};
    const TTemplate compiledTemplate(tmpl);
    TMatchWalker walker(pattern, subject);
    TPieceCollector pieces(options, subject.size());
    while (walker.Next()) {
        if (!pieces.AddMatch(compiledTemplate, walker))
            break;
    }
    return pieces.Result();
}

QString ExtractElementBodies(QStringView subject, QStringView openToken, QStringView closeToken,
                             QStringView tagEnd, QStringView tagStart, QStringView tmpl,
                             TExtractOptions options)
{
    if (subject.isEmpty())
        return {};
    // The tokens go into the pattern as they are, so their special characters act as regex syntax.
    // Literal tokens give the fast literal-span shape.
    const QString pattern = u'(' + openToken + u".*?" + closeToken + u')';
    const TTemplate compiledTemplate(tmpl);
    TMatchWalker walker(pattern, subject);
    TPieceCollector pieces(options, subject.size());
    while (walker.Next()) {
        const QString element = compiledTemplate.Apply(walker);
        // The 1-based position of tagStart, or 0 when it is absent.
        const qsizetype firstTag = element.indexOf(tagStart) + 1;
        if (firstTag == 0)
            continue;
        const qsizetype firstTagEnd = FindBalancedEnd(element, tagStart, tagEnd, firstTag);
        const qsizetype elementEnd = FindBalancedEnd(element, openToken, closeToken, 1);
        // A 0 from FindBalancedEnd is taken as no balanced end.
        if (firstTagEnd == 0 || elementEnd == 0)
            continue;
        // elementEnd is taken as the 1-based position of the close token's last character, so 20
        // with a six-character token gives closeStart 15.
        const qsizetype closeStart = elementEnd - closeToken.size() + 1;
        if (firstTagEnd >= closeStart - 1) // no body between the first tag and the close token
            continue;
        // 1-based: the body runs from firstTagEnd + 1 to closeStart - 1.
        if (!pieces.Add(QStringView(element).mid(firstTagEnd, closeStart - 1 - firstTagEnd)))
            break;
    }
    return pieces.Result();
}

// Every match's template result, in order, without the extraction options.
QStringList ExtractPieces(QStringView subject, QStringView pattern, QStringView tmpl)
{
    QStringList pieces;
    if (subject.isEmpty())
        return pieces;
    const TTemplate compiledTemplate(tmpl);
    TMatchWalker walker(pattern, subject);
    while (walker.Next())
        pieces.append(compiledTemplate.Apply(walker));
    return pieces;
}

// A pattern that matches empty text, like "^$", matches an empty subject too; pattern errors are
// thrown.
bool MatchesPattern(QStringView subject, QStringView pattern)
{
    TMatchWalker walker(pattern, subject);
    return walker.Next();
}

qsizetype PatternPos(QStringView subject, QStringView pattern, qsizetype start)
{
    // The search starts inside the whole subject, so "^" still means its very start.
    TMatchWalker walker(pattern, subject, std::max<qsizetype>(start, 1) - 1);
    // With start 3 the search begins at offset 2, and a match at offset 4 returns 5; no match
    // returns 0.
    return walker.Next() ? walker.Start(0) + 1 : 0;
}

QString ReplaceByPattern(QStringView subject, QStringView pattern, QStringView replacement,
                         bool substitute)
{
    // Without substitute, the template is built from an empty view and the replacement goes in as
    // literal text.
    const TTemplate compiledTemplate(substitute ? replacement : QStringView());
    TMatchWalker walker(pattern, subject);
    QString out;
    qsizetype copied = 0;
    bool matched = false;
    while (walker.Next()) {
        const qsizetype start = walker.Start(0);
        if (!matched)
            out.reserve(subject.size() + replacement.size());
        matched = true;
        out += subject.mid(copied, start - copied);
        if (substitute)
            compiledTemplate.AppendTo(out, walker);
        else
            out += replacement;
        copied = walker.End(0);
    }
    if (!matched)
        return subject.toString();
    out += subject.mid(copied);
    return out;
}

bool CollectMatches(QStringView pattern, QStringView subject, QList<TMatchSpan>& matches)
{
    // Starts are 1-based and lengths are in code units. On a TPatternError the function returns
    // false, with the matches found before the error still in the list.
    matches.clear();
    try {
        TMatchWalker walker(pattern, subject);
        while (walker.Next())
            matches.append({walker.Start(0) + 1, walker.End(0) - walker.Start(0)});
    } catch (const TPatternError&) {
        return false;
    }
    return true;
}

void ClearPatternCache()
{
    // Only the calling thread's cache and the shared one are emptied; other threads keep their own
    // caches.
    ThreadPatterns().cache.clear();
    TSharedPatterns& shared = SharedPatterns();
    const std::lock_guard lock(shared.mutex);
    shared.cache.clear();
}

} // namespace shopharvest
