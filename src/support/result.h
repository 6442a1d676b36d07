#pragma once

#include <optional>
#include <utility>

#include <QString>

namespace shopharvest {

// The kinds of failure of an operation whose callers need no finer distinction. A subsystem
// with failures its callers branch on declares its own kind enum and uses it below.
enum class TFailure
{
    Failed,   // anything else
    Io,       // a file or device could not be read or written
    Database, // the item list database refused
    Refused,  // the input was not acceptable; the text says why
    Stopped,  // the run is being stopped
};

// What went wrong: a kind a caller can branch on and a text the user can act on. The text is
// never searched for meaning; the kind carries it.
template <typename TKind = TFailure> struct TError
{
    TKind kind{};
    QString text;
};

template <typename TKind> TError<TKind> Fail(TKind kind, QString text)
{
    return {kind, std::move(text)};
}

inline TError<TFailure> Fail(QString text)
{
    return {TFailure::Failed, std::move(text)};
}

// The outcome of an operation that can fail: its value, or an error. Value() may be read only
// when Ok(); Error() only when not.
template <typename T, typename TKind = TFailure> class [[nodiscard]] TResult
{
public:
    TResult(T value) : m_value(std::move(value)) {}
    TResult(TError<TKind> error) : m_error(std::move(error)) {}

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }

    const T& Value() const& { return *m_value; }
    T& Value() & { return *m_value; }
    // By value, so that a loop over the value of a temporary result keeps it alive.
    T Value() && { return std::move(*m_value); }
    T ValueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    const TError<TKind>& Error() const { return m_error; }
    const QString& ErrorText() const { return m_error.text; }
    TKind ErrorKind() const { return m_error.kind; }

private:
    std::optional<T> m_value;
    TError<TKind> m_error;
};

// The outcome of an operation that gives nothing back.
template <typename TKind> class [[nodiscard]] TResult<void, TKind>
{
public:
    TResult() = default;
    TResult(TError<TKind> error) : m_failed(true), m_error(std::move(error)) {}

    bool Ok() const { return !m_failed; }
    explicit operator bool() const { return Ok(); }

    const TError<TKind>& Error() const { return m_error; }
    const QString& ErrorText() const { return m_error.text; }
    TKind ErrorKind() const { return m_error.kind; }

private:
    bool m_failed = false;
    TError<TKind> m_error;
};

template <typename TKind = TFailure> using TStatusOf = TResult<void, TKind>;
using TStatus = TResult<void>;

} // namespace shopharvest
