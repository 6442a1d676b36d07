/*
 * Provides two implementations of TSecretStore and picks one for a data folder. The file store
 * keeps a JSON object of name to value and rewrites the whole file under its own mutex on each
 * change. The keychain store sends each read, write or delete as a QtKeychain job to one
 * process-wide thread. It then blocks for a bounded time on a promise that the job fulfils.
 * OpenSecretStore tries the keychain with a probe read and falls back to the file store, warning
 * at most once per process.
 */
#include "config/secret_store.h"

#include <atomic>
#include <chrono>
#include <future>

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include "config/ini_file.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Service name under which every keychain entry is filed; entries are told apart by their key.
const QString kKeychainService = u"ShopHarvest"_s;

class TFileSecretStore final : public TSecretStore
{
public:
    explicit TFileSecretStore(QString path) : m_path(std::move(path)) {}

    // The file is read afresh on each call, so changes by another writer are seen; a missing name
    // gives empty text, as the interface requires.
    TResult<QString> Read(const QString& name) override
    {
        QMutexLocker lock(&m_mutex);
        const TResult<QJsonObject> entries = Load();
        if (!entries)
            return entries.Error();
        return entries.Value().value(name).toString();
    }

    TStatus Write(const QString& name, const QString& value) override
    {
        // The lock covers load, change and write, so two writes through this object cannot each
        // drop the other's entry.
        QMutexLocker lock(&m_mutex);
        TResult<QJsonObject> entries = Load();
        if (!entries)
            return entries.Error();
        // Removing a name that is not there returns without writing, so clearing an unset secret
        // creates no file.
        if (value.isEmpty()) {
            if (!entries.Value().contains(name))
                return {};
            entries.Value().remove(name);
        } else {
            entries.Value().insert(name, value);
        }
        // Written indented and readable by its owner only; a failure is reported as Io with the
        // write's error text, never the values.
        if (const TConfigStatus written = WriteFileAtomically(
                m_path, QJsonDocument(entries.Value()).toJson(QJsonDocument::Indented), true);
            !written)
            return Fail(TFailure::Io, written.ErrorText());
        return {};
    }

    QString Describe() const override { return QDir::toNativeSeparators(m_path); }

private:
    TResult<QJsonObject> Load() const
    {
        const TResult<std::optional<QByteArray>, TConfigError> bytes =
            ReadWholeFile(m_path, u"the secrets file ");
        if (!bytes)
            return Fail(TFailure::Io, bytes.ErrorText());
        // No file yet reads as an empty object, so the first Write creates the file.
        if (!bytes.Value())
            return QJsonObject();
        const QJsonDocument document = QJsonDocument::fromJson(*bytes.Value());
        // Text that is not valid JSON also lands here, since fromJson then gives a null document,
        // which is not an object.
        if (!document.isObject()) {
            return Fail(TFailure::Io,
                        QStringLiteral("the secrets file %1 is damaged; delete it and enter the "
                                       "passwords again")
                            .arg(QDir::toNativeSeparators(m_path)));
        }
        return document.object();
    }

    QString m_path;
    QMutex m_mutex;
};

// The outcome of one keychain job.
struct TJobAnswer
{
    // NoError by default; errorText holds the service's message and text holds the stored value
    // for a read.
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// The one thread that runs the keychain jobs of the process, with an event loop of its own:
// QtKeychain queues its jobs and answers through the events of the thread they run on, and
// its queue belongs to the thread of its first job, so every job runs here. Callers on any
// thread wait for the answer with a bound and never run events themselves. The thread ends
// with the application object.
class TKeychainThread final
{
public:
    // An object living on the keychain thread, to run calls there; null when no application
    // object lives.
    static QObject* Context()
    {
        QMutexLocker lock(&s_mutex);
        // Created lazily on first use while an application object exists. The context object is
        // moved to the thread so that calls queued to it run there, and End is registered to run
        // when the application object is destroyed.
        if (!s_thread && QCoreApplication::instance()) {
            s_thread = new QThread;
            s_thread->setObjectName(u"keychain"_s);
            s_context = new QObject;
            s_context->moveToThread(s_thread);
            QObject::connect(s_thread, &QThread::finished, s_context, &QObject::deleteLater);
            s_thread->start();
            qAddPostRoutine(&TKeychainThread::End);
        }
        return s_context;
    }

private:
    // Stops the event loop and waits for it before deleting the thread; clearing both pointers
    // means a later Context call finds no thread.
    static void End()
    {
        QMutexLocker lock(&s_mutex);
        if (!s_thread)
            return;
        s_thread->quit();
        s_thread->wait();
        delete s_thread;
        s_thread = nullptr;
        s_context = nullptr;
    }

    static inline QMutex s_mutex;
    static inline QThread* s_thread = nullptr;
    static inline QObject* s_context = nullptr;
};

// Runs the job made by make on the keychain thread and waits for its answer at most waitMs. A
// job that does not answer in time finishes and deletes itself there; its answer then goes
// to a promise nobody waits for.
TJobAnswer RunJob(std::function<QKeychain::Job*()> make, int waitMs)
{
    QObject* keychainThread = TKeychainThread::Context();
    if (!keychainThread) {
        TJobAnswer answer;
        answer.error = QKeychain::NoBackendAvailable;
        answer.errorText = QStringLiteral("the secret service is reached from a running "
                                          "application only");
        return answer;
    }
    // The promise is shared with the queued lambda and the finished handler, which may outlive
    // this call when it times out; the shared pointer keeps it alive until the late answer is set.
    auto promise = std::make_shared<std::promise<TJobAnswer>>();
    std::future<TJobAnswer> future = promise->get_future();
    // The job is made on the keychain thread, so that it and its answer live there.
    QMetaObject::invokeMethod(keychainThread, [make = std::move(make), promise] {
        QKeychain::Job* job = make();
        job->setAutoDelete(true);
        // Connected with the job as context, so the handler runs on the keychain thread;
        // auto-delete removes the job once it has finished.
        QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
            TJobAnswer answer;
            answer.error = done->error();
            answer.errorText = done->errorString();
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
                answer.text = read->textData();
            promise->set_value(answer);
        });
        job->start();
    });
    // The caller blocks only on the future and runs no events. With waitMs 5000 it gives up after
    // five seconds with OtherError and the message "did not answer in 5 s".
    if (future.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready)
        return future.get();
    TJobAnswer answer;
    answer.error = QKeychain::OtherError;
    answer.errorText =
        QStringLiteral("the secret service did not answer in %1 s").arg(waitMs / 1000.0);
    return answer;
}

class TKeychainSecretStore final : public TSecretStore
{
public:
    TKeychainSecretStore(QString dataFolder, int waitMs)
        : m_scope(std::move(dataFolder)), m_waitMs(waitMs)
    {}

    TResult<QString> Read(const QString& name) override
    {
        // The key is built here on the caller's thread and copied into the lambda that makes the
        // job on the keychain thread.
        const TJobAnswer answer = RunJob(
            [key = EntryKey(name)]() -> QKeychain::Job* {
                auto* job = new QKeychain::ReadPasswordJob(kKeychainService);
                job->setKey(key);
                return job;
            },
            m_waitMs);
        // A missing entry is success with empty text, matching the file store.
        if (answer.error == QKeychain::EntryNotFound)
            return QString();
        if (answer.error != QKeychain::NoError) {
            return Fail(TFailure::Io, QStringLiteral("cannot read %1 from the secret service: %2")
                                          .arg(name, answer.errorText));
        }
        return answer.text;
    }

    TStatus Write(const QString& name, const QString& value) override
    {
        TJobAnswer answer;
        // An empty value deletes the entry, and deleting one that does not exist counts as
        // success.
        if (value.isEmpty()) {
            answer = RunJob(
                [key = EntryKey(name)]() -> QKeychain::Job* {
                    auto* job = new QKeychain::DeletePasswordJob(kKeychainService);
                    job->setKey(key);
                    return job;
                },
                m_waitMs);
            if (answer.error == QKeychain::EntryNotFound)
                return {};
        } else {
            answer = RunJob(
                [key = EntryKey(name), value]() -> QKeychain::Job* {
                    auto* job = new QKeychain::WritePasswordJob(kKeychainService);
                    job->setKey(key);
                    job->setTextData(value);
                    return job;
                },
                m_waitMs);
        }
        // The message names the entry and the service's reason, never the value.
        if (answer.error != QKeychain::NoError) {
            return Fail(TFailure::Io, QStringLiteral("cannot store %1 in the secret service: %2")
                                          .arg(name, answer.errorText));
        }
        return {};
    }

    QString Describe() const override { return QStringLiteral("the desktop's secret service"); }

private:
    // Appends the data folder to the entry name: "Sec/Key" with folder "/d" gives "Sec/Key@/d", so
    // stores of different data folders use different keys.
    QString EntryKey(const QString& name) const { return name + u'@' + m_scope; }

    QString m_scope;
    int m_waitMs;
};

} // namespace

std::shared_ptr<TSecretStore> MakeFileSecretStore(const QString& path)
{
    return std::make_shared<TFileSecretStore>(path);
}

std::shared_ptr<TSecretStore> MakeKeychainSecretStore(const QString& dataFolder, int waitMs)
{
    return std::make_shared<TKeychainSecretStore>(dataFolder, waitMs);
}

QString SecretFilePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(u"settings/secrets.json"_s);
}

std::shared_ptr<TSecretStore> OpenSecretStore(const QString& dataFolder,
                                              const std::function<void(const QString&)>& warn)
{
    // exchange(true) returns the old value, so only the first fallback in the process warns, even
    // when several threads open stores at once.
    static std::atomic_bool warned = false;
    const QString filePath = SecretFilePath(dataFolder);
    // Setting the variable to file skips the probe, so no call waits on the secret service.
    if (qEnvironmentVariable("SHOPHARVEST_SECRET_STORE") == u"file") {
        return MakeFileSecretStore(filePath);
    }
    auto keychain = MakeKeychainSecretStore(dataFolder);
    // A missing probe entry reads as success, so any answer from the service counts. Only no
    // backend, an error or a timeout after the default 5000 ms fall through to the file store.
    const TResult<QString> probe = keychain->Read(u"probe"_s);
    if (probe)
        return keychain;
    const QString& reason = probe.ErrorText();
    if (warn && !warned.exchange(true)) {
        warn(QStringLiteral("No secret service answers (%1); passwords and the login cookie are "
                            "kept in %2, readable by its owner only.")
                 .arg(reason, QDir::toNativeSeparators(filePath)));
    }
    return MakeFileSecretStore(filePath);
}

} // namespace shopharvest
