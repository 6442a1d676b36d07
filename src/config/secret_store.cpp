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

    bool Read(const QString& name, QString& value, QString& error) override
    {
        QMutexLocker lock(&m_mutex);
        QJsonObject entries;
        if (!Load(entries, error))
            return false;
        value = entries.value(name).toString();
        return true;
    }

    bool Write(const QString& name, const QString& value, QString& error) override
    {
        QMutexLocker lock(&m_mutex);
        QJsonObject entries;
        if (!Load(entries, error))
            return false;
        if (value.isEmpty()) {
            if (!entries.contains(name))
                return true;
            entries.remove(name);
        } else {
            entries.insert(name, value);
        }
        return WriteFileAtomically(m_path, QJsonDocument(entries).toJson(QJsonDocument::Indented),
                                   true, error);
    }

    QString Describe() const override { return QDir::toNativeSeparators(m_path); }

private:
    bool Load(QJsonObject& entries, QString& error) const
    {
        QByteArray bytes;
        bool exists = false;
        if (!ReadWholeFile(m_path, bytes, exists, error, u"the secrets file "))
            return false;
        if (!exists)
            return true;
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        if (!document.isObject()) {
            error = QStringLiteral("the secrets file %1 is damaged; delete it and enter the "
                                   "passwords again")
                        .arg(QDir::toNativeSeparators(m_path));
            return false;
        }
        entries = document.object();
        return true;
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

    bool Read(const QString& name, QString& value, QString& error) override
    {
        auto* job = new QKeychain::ReadPasswordJob(kKeychainService);
        job->setKey(EntryKey(name));
        const TJobAnswer answer = RunJob(job, m_waitMs);
        if (answer.error == QKeychain::EntryNotFound) {
            value.clear();
            return true;
        }
        if (answer.error != QKeychain::NoError) {
            error = QStringLiteral("cannot read %1 from the secret service: %2")
                        .arg(name, answer.errorText);
            return false;
        }
        value = answer.text;
        return true;
    }

    bool Write(const QString& name, const QString& value, QString& error) override
    {
        TJobAnswer answer;
        if (value.isEmpty()) {
            auto* job = new QKeychain::DeletePasswordJob(kKeychainService);
            job->setKey(EntryKey(name));
            answer = RunJob(job, m_waitMs);
            if (answer.error == QKeychain::EntryNotFound)
                return true;
        } else {
            auto* job = new QKeychain::WritePasswordJob(kKeychainService);
            job->setKey(EntryKey(name));
            job->setTextData(value);
            answer = RunJob(job, m_waitMs);
        }
        if (answer.error != QKeychain::NoError) {
            error = QStringLiteral("cannot store %1 in the secret service: %2")
                        .arg(name, answer.errorText);
            return false;
        }
        return true;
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
    QString reason;
    if (qEnvironmentVariable("SHOPHARVEST_SECRET_STORE") == u"file") {
        return MakeFileSecretStore(filePath);
    }
    auto keychain = MakeKeychainSecretStore(dataFolder);
    QString probe;
    if (keychain->Read(u"probe"_s, probe, reason))
        return keychain;
    if (warn && !warned.exchange(true)) {
        warn(QStringLiteral("No secret service answers (%1); passwords and the login cookie are "
                            "kept in %2, readable by its owner only.")
                 .arg(reason, QDir::toNativeSeparators(filePath)));
    }
    return MakeFileSecretStore(filePath);
}

} // namespace shopharvest
