#include "config/secret_store.h"

#include <atomic>

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include "config/ini_file.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kKeychainService = u"ShopHarvest"_s;

class TFileSecretStore final : public TSecretStore
{
public:
    explicit TFileSecretStore(QString path) : m_path(std::move(path)) {}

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
        QMutexLocker lock(&m_mutex);
        TResult<QJsonObject> entries = Load();
        if (!entries)
            return entries.Error();
        if (value.isEmpty()) {
            if (!entries.Value().contains(name))
                return {};
            entries.Value().remove(name);
        } else {
            entries.Value().insert(name, value);
        }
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
        if (!bytes.Value())
            return QJsonObject();
        const QJsonDocument document = QJsonDocument::fromJson(*bytes.Value());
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
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Starts the job and waits for its answer at most waitMs. A job that does not answer in time
// is left to finish and delete itself; its answer is then ignored.
TJobAnswer RunJob(QKeychain::Job* job, int waitMs)
{
    TJobAnswer answer;
    if (!QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        delete job;
        answer.error = QKeychain::NoBackendAvailable;
        answer.errorText = QStringLiteral("the secret service is reached from the main thread "
                                          "of a running application only");
        return answer;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        answer.finished = true;
        answer.error = done->error();
        answer.errorText = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            answer.text = read->textData();
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!answer.finished) {
        timer.start(waitMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The connection ends with the loop, so a late answer touches nothing of this call.
    if (!answer.finished) {
        answer.error = QKeychain::OtherError;
        answer.errorText =
            QStringLiteral("the secret service did not answer in %1 s").arg(waitMs / 1000.0);
    }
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
        auto* job = new QKeychain::ReadPasswordJob(kKeychainService);
        job->setKey(EntryKey(name));
        const TJobAnswer answer = RunJob(job, m_waitMs);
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
        if (value.isEmpty()) {
            auto* job = new QKeychain::DeletePasswordJob(kKeychainService);
            job->setKey(EntryKey(name));
            answer = RunJob(job, m_waitMs);
            if (answer.error == QKeychain::EntryNotFound)
                return {};
        } else {
            auto* job = new QKeychain::WritePasswordJob(kKeychainService);
            job->setKey(EntryKey(name));
            job->setTextData(value);
            answer = RunJob(job, m_waitMs);
        }
        if (answer.error != QKeychain::NoError) {
            return Fail(TFailure::Io, QStringLiteral("cannot store %1 in the secret service: %2")
                                          .arg(name, answer.errorText));
        }
        return {};
    }

    QString Describe() const override { return QStringLiteral("the desktop's secret service"); }

private:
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
    static std::atomic_bool warned = false;
    const QString filePath = SecretFilePath(dataFolder);
    if (qEnvironmentVariable("SHOPHARVEST_SECRET_STORE") == u"file") {
        return MakeFileSecretStore(filePath);
    }
    auto keychain = MakeKeychainSecretStore(dataFolder);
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
