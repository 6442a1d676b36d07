#include "output/save_file.h"

#include <algorithm>
#include <cerrno>

#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "store/item_list.h"
#include "support/file_write.h"
#include "support/formatters.h"
#include "support/pattern.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The example path is one of this system: the user's home folder.
QString BadPathText()
{
    return u"保存文件路径不合法，请重新输入！\r\n保存文件路径可直接填入，也可以点击“"
           u"保存文件”后面的“浏览”选择保存位置。\r\n\r\n"
           u"提示：保存文件路径一般形如："_s +
           QDir::toNativeSeparators(QDir::homePath() + u"/xxx/xxx.csv"_s) +
           u"，其中xxx里面不能包含下面字符之一:\\ / * ? \" : < > | "
           u"和 前后带空格或者句点(.)。"_s;
}
const QString kBadName =
    u"保存文件名包含了下面字符之一:\\ / * ? \" : < > | 或者 前后带空格、句点(.)，程序将自动将这些字符去掉！"_s;

QString InUseText(const QString& path)
{
    return u"保存文件“"_s + QDir::toNativeSeparators(path) +
           u"”正被另一个下载或者另一个程序锁定使用！请等它结束后再下载，或者换一个保存文件。"_s;
}

} // namespace

QString SaveFilePathRefusal()
{
    return BadPathText();
}

QString SaveFileNameRefusal(const QString& path)
{
    return TItemList::SaveFileBaseName(path.trimmed()).trimmed().isEmpty() ? BadPathText()
                                                                           : QString();
}

namespace {

constexpr QStringView kForbidden = kForbiddenNameCharacters;
const QString kLineEnd = u"\r\n"_s;

bool IsSpaceOrDot(QChar c)
{
    return c == u' ' || c == u'.';
}

bool IsGoodName(QStringView name)
{
    if (name.isEmpty() || MatchesPattern(name, u"&.*?;"))
        return false;
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return kForbidden.contains(c); }))
        return false;
    return !IsSpaceOrDot(name.front()) && !IsSpaceOrDot(name.back());
}

QString CleanName(QString name)
{
    name.removeIf([](QChar c) { return kForbidden.contains(c); });
    name.remove(u'%');
    name = ReplaceByPattern(name, u"&.*?;", u"", false);
    while (!name.isEmpty() && IsSpaceOrDot(name.back()))
        name.chop(1);
    while (!name.isEmpty() && IsSpaceOrDot(name.front()))
        name.remove(0, 1);
    return name.trimmed();
}

QByteArray Utf16Bytes(QStringView text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// A line as a message shows it: long lines are cut, so that a file of one huge line does not
// fill the screen.
QString Quoted(QStringView line)
{
    constexpr qsizetype kShown = 60;
    return u"“"_s + (line.size() > kShown ? line.first(kShown) + u"…"_s : line.toString()) + u"”"_s;
}

// What the file's first bytes show when they are not the UTF-16LE byte-order mark.
QString DescribeForeignStart(const QByteArray& start)
{
    if (start.startsWith("\xEF\xBB\xBF"))
        return u"它是 UTF-8 文件（以 UTF-8 字节顺序标记 EF BB BF 开头），不是 UTF-16LE 文件"_s;
    if (start.startsWith("\xFE\xFF"))
        return u"它是 UTF-16BE 文件（以 FE FF 开头），不是 UTF-16LE 文件"_s;
    if (!start.contains('\0')) {
        const QString firstLine = QString::fromUtf8(start).section(u'\n', 0, 0).trimmed();
        return u"它是没有 UTF-16LE 字节顺序标记的文本文件（UTF-8 或 ANSI 编码），第一行为"_s +
               Quoted(firstLine);
    }
    return u"它不是以 UTF-16LE 字节顺序标记（FF FE）开头的文件"_s;
}

// Which header line differs, with both versions.
QString DescribeOtherHeader(const QString& found, const QString& header)
{
    const QStringList foundLines = found.split(kLineEnd);
    const QStringList headerLines = header.split(kLineEnd);
    qsizetype line = 0;
    while (line < foundLines.size() && line < headerLines.size() &&
           foundLines[line] == headerLines[line])
        ++line;
    return u"它的表头与当前数据格式的表头不同：第 "_s + QString::number(line + 1) + u" 行为"_s +
           Quoted(line < foundLines.size() ? QStringView(foundLines[line]) : QStringView()) +
           u"，当前数据格式为"_s +
           Quoted(line < headerLines.size() ? QStringView(headerLines[line]) : QStringView());
}

} // namespace

TResult<TSaveFilePath, TSaveFileError> CheckSaveFile(const QString& input)
{
    const QString path = input.trimmed();
    if (path.isEmpty())
        return Fail(TSaveFileError::Refused, u"请输入保存文件！"_s);
    if (!QDir::isAbsolutePath(path))
        return Fail(TSaveFileError::Refused, BadPathText());
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QStringList folders = folder.split(u'/', Qt::SkipEmptyParts);
    if (!std::all_of(folders.cbegin(), folders.cend(), IsGoodName))
        return Fail(TSaveFileError::Refused, BadPathText());

    QString baseName = info.completeBaseName();
    QString suffix = info.suffix();
    if (suffix.compare(u"csv", Qt::CaseInsensitive) != 0) {
        baseName = info.fileName();
        suffix.clear();
    }
    const bool badName = !IsGoodName(baseName);
    const QString cleaned = badName ? CleanName(baseName) : baseName;
    // A name of nothing but forbidden characters leaves nothing to name the file by.
    if (cleaned.isEmpty())
        return Fail(TSaveFileError::Refused, BadPathText());

    const qint64 free = FreeBytesAt(path);
    if (free < 0) {
        return Fail(TSaveFileError::Refused,
                    u"保存文件盘符“"_s + folder +
                        u"”不存在，请更换成电脑里面存在并且可以保存文件的盘符！");
    }
    TSaveFilePath checked;
    if (free < kLowSpaceBytes) {
        checked.notices.append(u"CSV文件所在的"_s + VolumeOf(path) + u"盘只剩下" +
                               FormatByteSize(free) + u"，请及时清理磁盘，否则数据可能保存失败！");
    }
    if (badName)
        checked.notices.append(kBadName);
    // Only the file's own name changes: a folder that happens to hold the same text keeps it.
    checked.path = (folder == u"/" ? folder : folder + u'/') + cleaned;
    if (suffix.isEmpty()) {
        checked.notices.append(u"保存文件没有后缀名，程序将自动添加！"_s);
        checked.path += u".csv";
    } else {
        checked.path += u'.' + suffix;
    }
    return checked;
}

TStatusOf<TSaveFileError> CheckSaveFileFree(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadWrite)) {
        return Fail(TSaveFileError::Io, u"打开“保存文件”失败："_s + file.errorString() + u"："_s +
                                            QDir::toNativeSeparators(path));
    }
    if (flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return Fail(TSaveFileError::InUse, InUseText(path));
    flock(file.handle(), LOCK_UN);
    return {};
}

TResult<TMergePlan, TSaveFileError> CheckMergeTarget(const QString& path, const QString& header)
{
    const auto refuse = [&path](const QString& found) {
        return Fail(
            TSaveFileError::NotMergeable,
            u"不能合并已有的保存文件“"_s + QDir::toNativeSeparators(path) + u"”："_s + found +
                u"。\r\n合并后的数据将无法被导入，请选择“是”重写该文件，或者更换保存文件。"_s);
    };
    if (!QFileInfo(path).isFile())
        return refuse(u"它不是普通文件"_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(TSaveFileError::Io, file.errorString());
    const qint64 size = file.size();
    if (size == 0)
        return TMergePlan::WriteHeader;
    const QByteArray start = file.read(2 + header.size() * 2);
    if (!start.startsWith("\xFF\xFE"))
        return refuse(DescribeForeignStart(start));
    const QString found = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(start.constData() + 2), (start.size() - 2) / 2);
    if (found != header)
        return refuse(DescribeOtherHeader(found, header));
    if (size % 2 != 0)
        return refuse(u"它的长度是奇数个字节，末尾有半个 UTF-16 字符"_s);
    if (!file.seek(size - 2))
        return Fail(TSaveFileError::Io, file.errorString());
    if (file.read(2) != Utf16Bytes(u"\n"))
        return refuse(u"它的最后一行不完整（没有以换行结束）"_s);
    return TMergePlan::AppendRows;
}

TStatusOf<TSaveFileError> CreateSaveFile(const QString& path, const QString& header)
{
    if (const QFileInfo target(path); target.exists() && !target.isFile()) {
        return Fail(TSaveFileError::Refused, u"保存文件“"_s + QDir::toNativeSeparators(path) +
                                                 u"”不是普通文件，无法重写！"_s);
    }
    TSaveFileWriter writer;
    if (auto opened = writer.Open(path); !opened)
        return opened;
    return writer.WriteHeader(header);
}

namespace {

// Whether the disk that holds the open file has less room than a write needed.
bool DiskFull(int handle, qint64 needed)
{
    struct statvfs disk;
    return ::fstatvfs(handle, &disk) == 0 && qint64(disk.f_bavail) * qint64(disk.f_frsize) < needed;
}

QString DiskFullText(const QString& path)
{
    return u"写入“保存文件”失败：“"_s + QDir::toNativeSeparators(path) +
           u"”所在的磁盘已满！请腾出磁盘空间后再继续下载，未写入的宝贝仍在宝贝列表中。"_s;
}

struct TOpenedFile
{
    int handle = -1;
    bool created = false;
    int error = 0;
};

// The file at path, made when missing (exclusively: of two programs, one makes it and the
// other opens what the first made), and locked before anything looks at it.
TOpenedFile OpenAndLock(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // A file that disappears or is replaced between the steps is looked for again.
    for (int tries = 0; tries < 5; ++tries) {
        TOpenedFile opened;
        opened.handle =
            ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        opened.created = opened.handle >= 0;
        if (!opened.created && errno == EEXIST)
            opened.handle = ::open(name.constData(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (opened.handle < 0) {
            opened.error = errno;
            if (opened.error == ENOENT && tries < 4)
                continue;
            return opened;
        }
        if (::flock(opened.handle, LOCK_EX | LOCK_NB) != 0) {
            opened.error = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
            ::close(opened.handle);
            opened.handle = -1;
            return opened;
        }
        // The path must still name the file that is locked: a file renamed over it meanwhile
        // would leave this program writing into a file that no longer has a name.
        if (IsSameFile(opened.handle, path))
            return opened;
        ::flock(opened.handle, LOCK_UN);
        ::close(opened.handle);
    }
    TOpenedFile gone;
    gone.error = EAGAIN;
    return gone;
}

} // namespace

TSaveFileWriter::~TSaveFileWriter()
{
    Close();
}

TStatusOf<TSaveFileError> TSaveFileWriter::Open(const QString& path, const TSaveFileMaker& make)
{
    Close();
    const QString shown = QDir::toNativeSeparators(path);
    if (const QString folder = QFileInfo(path).absolutePath(); !QDir().mkpath(folder)) {
        return Fail(TSaveFileError::Io,
                    u"无法创建保存文件的文件夹："_s + QDir::toNativeSeparators(folder));
    }
    const TOpenedFile opened = OpenAndLock(path);
    if (opened.handle < 0 && opened.error == EWOULDBLOCK)
        return Fail(TSaveFileError::InUse, InUseText(path));
    if (opened.handle < 0) {
        return Fail(TSaveFileError::Io,
                    u"打开“保存文件”失败，错误号："_s + QString::number(opened.error) + u"！"_s +
                        QString::fromLocal8Bit(std::strerror(opened.error)) + u"："_s + shown +
                        u"\r\n请重新下载，仍有问题请联系软件开发商！"_s);
    }
    std::unique_ptr<QFile> file = make ? make(path) : std::make_unique<QFile>(path);
    // Every write goes to the end of the file, whatever it holds already (merge mode).
    // Unbuffered: a failed batch must not linger in a buffer that closing would still write.
    if (!file->open(opened.handle, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        const QString error = file->errorString();
        if (opened.created)
            ::unlink(QFile::encodeName(path).constData());
        ::close(opened.handle);
        return Fail(TSaveFileError::Io, u"打开“保存文件”失败："_s + error + u"："_s + shown);
    }
    m_path = path;
    m_created = opened.created;
    m_end = file->size();
    m_file = std::move(file);
    return {};
}

QString TSaveFileWriter::Identity() const
{
    return m_file ? FileIdentity(m_file->handle()) : QString();
}

TStatusOf<TSaveFileError> TSaveFileWriter::WriteHeader(const QString& header)
{
    if (!m_file)
        return Fail(TSaveFileError::Io, u"保存文件没有打开。"_s);
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + Utf16Bytes(header);
    // In place, under the lock: a file replaced by a new one would leave a program that holds
    // the old one writing into a file without a name.
    if (!m_file->resize(0)) {
        return Fail(TSaveFileError::Io, u"重写保存文件“"_s + QDir::toNativeSeparators(m_path) +
                                            u"”失败："_s + m_file->errorString());
    }
    m_end = 0;
    errno = 0;
    if (m_file->write(bytes) == bytes.size() && m_file->flush() &&
        ::fdatasync(m_file->handle()) == 0) {
        m_end = bytes.size();
        return {};
    }
    const QString text = errno == ENOSPC || DiskFull(m_file->handle(), bytes.size())
                             ? DiskFullText(m_path)
                             : u"写入保存文件“"_s + QDir::toNativeSeparators(m_path) +
                                   u"”失败："_s + m_file->errorString();
    (void)m_file->resize(0);
    return Fail(TSaveFileError::Io, text);
}

TStatusOf<TSaveFileError> TSaveFileWriter::Append(const QStringList& rows)
{
    QByteArray bytes;
    for (const QString& row : rows)
        bytes.append(Utf16Bytes(row));
    return AppendBytes(bytes);
}

QByteArray TSaveFileWriter::RowBytes(const QString& row)
{
    return Utf16Bytes(row);
}

TStatusOf<TSaveFileError> TSaveFileWriter::AppendBytes(const QByteArray& bytes)
{
    const QString failed = u"写入“保存文件”失败！请重新下载，仍有问题请联系软件开发商！"_s;
    if (!m_file)
        return Fail(TSaveFileError::Io, failed);
    errno = 0;
    const qint64 written = m_file->write(bytes);
    const int writeError = errno;
    // On the disk before the rows leave the item list, so that not even a power loss can take
    // an item from both.
    if (written == bytes.size() && m_file->flush() && fdatasync(m_file->handle()) == 0) {
        m_end += written;
        return {};
    }
    // The caller keeps every row of the batch as not written, so none of it may stay in the
    // file: part of a batch would be a half row, or whole rows written twice by a later run.
    QString text;
    if (writeError == ENOSPC ||
        DiskFull(m_file->handle(), bytes.size() - std::max<qint64>(written, 0)))
        text = DiskFullText(m_path);
    else if (written < 0)
        text = failed;
    else
        text = u"写入“保存文件”大小不符！请重新下载，仍有问题请联系软件开发商！"_s;
    if (!m_file->resize(m_end)) {
        text += u"\r\n保存文件末尾可能留有不完整的一行，导入前请删除它（"_s +
                m_file->errorString() + u"）。"_s;
    }
    return Fail(TSaveFileError::Io, text);
}

void TSaveFileWriter::Discard()
{
    // Only the file this writer made, and only while the path still names it.
    if (m_file && m_created && IsSameFile(m_file->handle(), m_path))
        ::unlink(QFile::encodeName(m_path).constData());
    Close();
}

void TSaveFileWriter::Close()
{
    if (!m_file)
        return;
    flock(m_file->handle(), LOCK_UN);
    m_file->close();
    m_file.reset();
    m_created = false;
}

} // namespace shopharvest
