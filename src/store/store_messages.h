#pragma once

#include <QString>
#include <QStringView>

namespace shopharvest {

// Texts the front ends show around the item list database.

// The name of a row added by its address, until its item page is read.
inline constexpr QStringView kPendingItemName = u"待定";

// Start-up failure headings; the start-up error text is the heading, a line break and the
// reason.
inline constexpr QStringView kCreateDatabaseFailed = u"创建数据库失败，错误信息：";
inline constexpr QStringView kOpenDatabaseFailed = u"打开数据库失败，错误信息：";
inline constexpr QStringView kCreateTablesFailed = u"创建数据表格失败，错误信息：";
// The reason given with kOpenDatabaseFailed for a file of a newer schema version (%1 the
// file, %2 its version, %3 the newest this program knows); the file is left unchanged.
inline const QString kDatabaseTooNew =
    QStringLiteral("%1 was written by a newer version of ShopHarvest (item list version %2; this "
                   "program knows versions up to %3) and is left unchanged: use that version "
                   "or a later one to open it");
inline constexpr QStringView kStartUpFailureYes =
    u"选择“是”：将退出程序，同时可查看该错误的相关解决方法；";
inline constexpr QStringView kStartUpFailureNo = u"选择“否”：将退出程序。";
inline constexpr QStringView kStartUpFailureAdvice =
    u"请尝试我们提供的解决方法处理一下，再重新打开软件，如果仍然无法运行，请联系我们协助解决！";

// The start-up question about rows left from the last run (Yes keeps them, No deletes them).
inline constexpr QStringView kLeftoverRowsQuestion =
    u"发现上次未下载完的记录，是否导入宝贝列表？\r\n选是将导入列表，选否将删除记录！";

// Prefix of every insert failure, followed by the database's message.
inline constexpr QStringView kInsertRowFailed = u"添加宝贝列表失败: ";

// Duplicate removal.
inline constexpr QStringView kDuplicatesRemoved = u"操作成功，已将重复宝贝删除";
inline constexpr QStringView kOperationFailed = u"操作失败，原因：";
inline constexpr QStringView kDuplicatesFound =
    u"程序检测到下载的“宝贝列表”中有重复的宝贝，如果一起下载再上传可能会被判为“重复铺货”，"
    u"程序将自动去除重复的宝贝，请稍候一段时间...";

// Key pool failures: the first when it cannot be freed at the start of an item job (followed
// by the message, two CR LF and the retry advice), then TakeKey's and RetireKey's prefixes.
inline constexpr QStringView kKeyPoolResetFailed = u"初始化备用参数失败，错误信息：";
inline constexpr QStringView kTakeKeyFailed = u"获取备用参数失败: ";
inline constexpr QStringView kRetireKeyFailed = u"停用备用参数失败: ";

} // namespace shopharvest
