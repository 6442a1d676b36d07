#pragma once

#include <QString>
#include <QStringList>

#include "support/result.h"

namespace shopharvest {

// The kinds of failure of the settings layer, for callers that act on the cause rather than
// show the text.
enum class TConfigError
{
    Unreadable,   // a settings file or word list exists but could not be read
    NotSettings,  // a settings file was read but holds no settings (random bytes, a foreign file)
    WriteFailed,  // a settings file or word list, or its folder, could not be written
    Busy,         // another program is writing the file; trying again may succeed
    Refused,      // a value or a template name that is not acceptable; the text says why
    Secrets,      // the secret store could not keep a secret, or there is none
    BackupFailed, // restoring the defaults could not move the settings file to its backup
};

// The outcome of loading or saving settings: the result shape, plus the warnings about what
// did not stop the operation (a secret left where it was, an earlier of several failures).
// Warnings are kept on failure too, so that a caller shows them before the failure text.
template <typename T = void> class [[nodiscard]] TConfigResult : public TResult<T, TConfigError>
{
public:
    using TResult<T, TConfigError>::TResult;

    const QStringList& Warnings() const { return m_warnings; }
    void AddWarning(const QString& warning) { m_warnings << warning; }
    void AddWarnings(const QStringList& warnings) { m_warnings << warnings; }

private:
    QStringList m_warnings;
};

using TConfigStatus = TStatusOf<TConfigError>;

} // namespace shopharvest
