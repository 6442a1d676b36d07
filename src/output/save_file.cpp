#include "output/save_file.h"

#include <cerrno>
#include <cstring>

#include <sys/file.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include "support/formatters.h"
#include "support/pattern.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kLowSpace = 104857600; // 100 MB

const QString kBadPath = u"保存文件路径不合法，请重新输入！\r\n保存文件路径可直接填入，也可以点击“"
                         u"保存文件”后面的“浏览”选择保存位置。\r\n\r\n"
                         u"提示：保存文件路径一般形如：d:\\xxx\\xxx\\xxx."
                         u"csv，其中xxx里面不能包含下面字符之一:\\ / * ? \" : < > | "
                         u"和 前后带空格或者句点(.)。"_s;
const QString kBadName =
    u"保存文件名包含了下面字符之一:\\ / * ? \" : < > | 或者 前后带空格、句点(.)，程序将自动将这些字符去掉！"_s;

bool HasForbiddenCharacter(QStringView name)
{
    static const QStringView kForbidden = u"\\/*?\":<>|";
    return std::any_of(name.begin(), name.end(), [](QChar c) { return kForbidden.contains(c); });
}

bool IsGoodName(QStringView name)
{
    if (name.isEmpty() || HasForbiddenCharacter(name) || MatchesPattern(name, u"&.*?;"))
        return false;
    const auto spaceOrDot = [](QChar c) { return c == u' ' || c == u'.'; };
    return !spaceOrDot(name.front()) && !spaceOrDot(name.back());
}

QString CleanName(QString name)
{
    static const QStringView kForbidden = u"\\/*?\":<>|";
    name.removeIf([](QChar c) { return kForbidden.contains(c); });
    name.remove(u'%');
    name = ReplaceByPattern(name, u"&.*?;", u"", false);
    while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'.'))
        name.chop(1);
    while (!name.isEmpty() && (name.front() == u' ' || name.front() == u'.'))
        name.remove(0, 1);
    return name.trimmed();
}

// The nearest folder of path that exists (the save file's folders may not exist yet).
QString ExistingFolderOf(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!folder.isEmpty() && !QFileInfo::exists(folder) && folder != u"/")
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

} // namespace

qint64 FreeBytesAt(const QString& path)
{
    const QStorageInfo storage(ExistingFolderOf(path));
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}

TSaveFileCheck CheckSaveFilePath(const QString& input)
{
    TSaveFileCheck check;
    const QString path = input.trimmed();
    if (path.isEmpty()) {
        check.message = u"请输入保存文件！"_s;
        return check;
    }
    if (!QDir::isAbsolutePath(path)) {
        check.message = kBadPath;
        return check;
    }
    const QFileInfo info(path);
    const QStringList folders = info.absolutePath().split(u'/', Qt::SkipEmptyParts);
    if (!std::all_of(folders.cbegin(), folders.cend(), IsGoodName)) {
        check.message = kBadPath;
        return check;
    }
    const qint64 free = FreeBytesAt(path);
    if (free < 0) {
        check.message = u"保存文件盘符“"_s + info.absolutePath() +
                        u"”不存在，请更换成电脑里面存在并且可以保存文件的盘符！";
        return check;
    }
    if (free < kLowSpace) {
        check.notices.append(u"CSV文件所在的"_s + QStorageInfo(ExistingFolderOf(path)).rootPath() +
                             u"盘只剩下" + FormatByteSize(free) +
                             u"，请及时清理磁盘，否则数据可能保存失败！");
    }
    QString baseName = info.completeBaseName();
    QString suffix = info.suffix();
    if (suffix.compare(u"csv", Qt::CaseInsensitive) != 0) {
        baseName = info.fileName();
        suffix.clear();
    }
    QString cleaned = baseName;
    if (!IsGoodName(baseName)) {
        check.notices.append(kBadName);
        cleaned = CleanName(baseName);
        if (cleaned.isEmpty()) {
            check.message = kBadPath;
            return check;
        }
    }
    QString result = info.absolutePath() + u'/' + cleaned;
    if (suffix.isEmpty()) {
        check.notices.append(u"保存文件没有后缀名，程序将自动添加！"_s);
        result += u".csv";
    } else {
        result += u'.' + suffix;
    }
    check.ok = true;
    check.path = result;
    return check;
}

TStatusOf<TSaveFileError> CheckSaveFileFree(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadWrite))
        return Fail(TSaveFileError::Io, file.errorString());
    if (flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return Fail(TSaveFileError::InUse, u"保存文件正被另一个 ShopHarvest 使用："_s + path);
    flock(file.handle(), LOCK_UN);
    return {};
}

TStatusOf<TSaveFileError> CreateSaveFile(const QString& path, const QString& header)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return Fail(TSaveFileError::Io,
                    u"无法创建保存文件的文件夹："_s + QFileInfo(path).absolutePath());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(TSaveFileError::Io, file.errorString());
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(header.utf16()), header.size() * 2);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Fail(TSaveFileError::Io, file.errorString());
    return {};
}

TSaveFileWriter::~TSaveFileWriter()
{
    Close();
}

TStatusOf<TSaveFileError> TSaveFileWriter::Open(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    const auto fail = [](int number) {
        return Fail(TSaveFileError::Io, u"打开“保存文件”失败，错误号："_s +
                                            QString::number(number) +
                                            u"！请重新下载，仍有问题请联系软件开发商！");
    };
    if (!file->exists())
        return fail(ENOENT);
    // Every write goes to the end of the file, whatever it holds already (merge mode).
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append))
        return fail(errno);
    if (flock(file->handle(), LOCK_EX | LOCK_NB) != 0)
        return fail(errno);
    m_file = std::move(file);
    return {};
}

TStatusOf<TSaveFileError> TSaveFileWriter::Append(const QStringList& rows)
{
    const QString failed = u"写入“保存文件”失败！请重新下载，仍有问题请联系软件开发商！"_s;
    if (!m_file)
        return Fail(TSaveFileError::Io, failed);
    QByteArray bytes;
    for (const QString& row : rows)
        bytes.append(reinterpret_cast<const char*>(row.utf16()), row.size() * 2);
    const qint64 written = m_file->write(bytes);
    if (written < 0 || !m_file->flush())
        return Fail(TSaveFileError::Io, failed);
    if (written != bytes.size()) {
        return Fail(TSaveFileError::Io,
                    u"写入“保存文件”大小不符！请重新下载，仍有问题请联系软件开发商！"_s);
    }
    return {};
}

void TSaveFileWriter::Close()
{
    if (!m_file)
        return;
    flock(m_file->handle(), LOCK_UN);
    m_file->close();
    m_file.reset();
}

} // namespace shopharvest
