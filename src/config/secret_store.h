#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "support/result.h"

namespace shopharvest {

// Where the secrets of the settings (proxy password, login cookie, open-platform secret)
// live instead of the settings file. Names are "Section/Key". Values never reach a log line:
// errors name the entry, never its value.
class TSecretStore
{
public:
    virtual ~TSecretStore() = default;

    // A missing entry reads as empty text and success. Failures are of kind Io: the store's
    // callers report them and never act on their cause.
    virtual TResult<QString> Read(const QString& name) = 0;
    // An empty value removes the entry.
    virtual TStatus Write(const QString& name, const QString& value) = 0;
    // Where the secrets are kept, for messages ("the desktop's secret service", a file path).
    virtual QString Describe() const = 0;
};

// A JSON file readable and writable by its owner only (0600), written whole or not at all.
std::shared_ptr<TSecretStore> MakeFileSecretStore(const QString& path);

// The desktop's secret service through QtKeychain. Entries are kept apart per data folder.
// Each call is a plain blocking one from any thread while an application object lives: the
// job runs on a thread of the store's own and the call waits for its answer at most waitMs.
std::shared_ptr<TSecretStore> MakeKeychainSecretStore(const QString& dataFolder, int waitMs = 5000);

// The file of the file store inside the data folder.
QString SecretFilePath(const QString& dataFolder);

// The secret service when one answers, else the file store of the data folder; warn is
// called with the reason once per process when the file store is taken. The environment
// variable SHOPHARVEST_SECRET_STORE=file picks the file store without asking (servers,
// tests).
std::shared_ptr<TSecretStore> OpenSecretStore(const QString& dataFolder,
                                              const std::function<void(const QString&)>& warn);

} // namespace shopharvest
