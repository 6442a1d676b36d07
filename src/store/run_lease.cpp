#include "store/run_lease.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

QString LeaseFolder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(u"runs"_s);
}

// The whole file, for writing: open-file-description locks, so a second look from the same
// process sees the lock too and a look never takes it.
struct flock WholeFileLock()
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool IsRunIdText(const QString& runId)
{
    if (runId.isEmpty() || runId.size() > 64)
        return false;
    for (const QChar c : runId) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-')
            return false;
    }
    return true;
}

} // namespace

TRunLease::TRunLease(QString id, QString path, int handle)
    : m_id(std::move(id)), m_path(std::move(path)), m_handle(handle)
{}

TRunLease::~TRunLease()
{
    // Removed before the lock goes, so that nobody finds a lease file of a run that ended.
    QFile::remove(m_path);
    ::close(m_handle);
}

TResult<std::unique_ptr<TRunLease>> TRunLease::Take(const QString& dataFolder)
{
    const QString folder = LeaseFolder(dataFolder);
    if (!QDir().mkpath(folder)) {
        return Fail(TFailure::Io,
                    u"无法创建文件夹“%1”，下载无法开始。"_s.arg(QDir::toNativeSeparators(folder)));
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString path = QDir(folder).filePath(id + u".lock"_s);
    // Locked under a name nobody looks at, then given its name: a lease is never seen unlocked.
    const QString unnamed = path + u".new"_s;
    const QByteArray unnamedBytes = QFile::encodeName(unnamed);
    const int handle =
        ::open(unnamedBytes.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const auto failure = [&](int error) {
        return Fail(TFailure::Io, u"无法在文件夹“%1”中记录本次下载（%2），下载无法开始。"_s.arg(
                                      QDir::toNativeSeparators(folder),
                                      QString::fromLocal8Bit(std::strerror(error))));
    };
    if (handle < 0)
        return failure(errno);
    struct flock lock = WholeFileLock();
    if (::fcntl(handle, F_OFD_SETLK, &lock) != 0 ||
        ::rename(unnamedBytes.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(unnamedBytes.constData());
        ::close(handle);
        return failure(error);
    }
    return std::unique_ptr<TRunLease>(new TRunLease(id, path, handle));
}

bool TRunLease::IsAlive(const QString& dataFolder, const QString& runId)
{
    // The id comes from the database: it names a file only when it is one of ours.
    if (!IsRunIdText(runId))
        return false;
    const QString path = QDir(LeaseFolder(dataFolder)).filePath(runId + u".lock"_s);
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct flock lock = WholeFileLock();
    const bool asked = ::fcntl(handle, F_OFD_GETLK, &lock) == 0;
    ::close(handle);
    // A lease that cannot be asked about is taken for alive: giving back a living run's rows
    // would download them twice.
    if (!asked)
        return true;
    if (lock.l_type != F_UNLCK)
        return true;
    QFile::remove(path);
    return false;
}

void TRunLease::SweepEnded(const QString& dataFolder)
{
    const QDir folder(LeaseFolder(dataFolder));
    for (const QString& name : folder.entryList({u"*.lock"_s}, QDir::Files))
        (void)IsAlive(dataFolder, name.chopped(5));
    // A lease a program was making when it died; one being made now is younger than this.
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-60);
    for (const QFileInfo& unnamed : folder.entryInfoList({u"*.lock.new"_s}, QDir::Files)) {
        if (unnamed.lastModified() < stale)
            QFile::remove(unnamed.filePath());
    }
}

} // namespace shopharvest
