#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringView>

#include "engine/access_block.h"
#include "sources/address_kind.h"

namespace shopharvest {

// The page numbers and the next-page template of one list job. The first list worker fills it
// before any page worker exists; the page workers only read it.
struct TListPaging
{
    int currentPage = 1; // the page the address shows
    int totalPages = 1;
    int firstPage = 1; // the range to read
    int lastPage = 1;
    int pageSize = 0; // items per page, to turn a page number into an item offset
    QString nextTemplate;
};

// The options that shape the range.
struct TPageOptions
{
    int startPage = 1;
    int endPage = 100000;
    bool singlePage = false;
    bool forbidCheckCode = false; // ForbidCheckCode: a check page in a list is a login
};

// Reads a list page of the given kind that another step needs (a full first-page read);
// nothing when the read failed, with the reason in error.
using TFirstPageReader = std::function<std::optional<QString>(const QString& address,
                                                              TAddressKind kind, QString& error)>;

// The first page's address as it is requested: "#!" queries cut, the fragment dropped, and the
// kind's own parameters or host put in.
QString FirstPageRequestAddress(TAddressKind kind, QStringView address);
// A later page's address as it is requested: the fragment dropped.
QString ListPageRequestAddress(QStringView address);
// The guest cookie some kinds' list pages are requested with; empty for the others.
QString FixedListCookie(TAddressKind kind);
// Kinds whose cookie is cleared again after a list page read.
bool ClearsListCookie(TAddressKind kind);
// What the kind changes in telling a login redirect or a check page from a list answer.
TListBlockRules ListBlockRules(TAddressKind kind, bool forbidCheckCode);
// The lists whose pages are asked for as a guest or with the login (the mall's lists and the
// JSON category list): their login redirects ask for a login by the cookie they carried.
bool IsGuestOrLoginList(TAddressKind kind);
// Kinds 12 and 13 are read as UTF-8 bytes and skip the access-block checks.
bool ReadsListAsUtf8(TAddressKind kind);
// The address of the real list behind a first page, for kinds whose first page only points to
// it (20, 15 and 14); nothing for the others.
std::optional<QString> FollowUpListAddress(TAddressKind kind, QStringView address,
                                           QStringView page);

// Current page, total pages and, for some kinds, the page size, from the first page. False,
// with the conversion error, when a strictly read number is missing.
bool ReadPageCount(TAddressKind kind, QStringView page, QStringView address, TListPaging& paging,
                   QString& error);
// The range of pages to read; false (final, no retry) when it is empty.
bool ChoosePageRange(TListPaging& paging, const TPageOptions& options, QString& error);
// The template from which every further page's address is made. page may be replaced by a
// re-read (kind 17). False with "读取下一页链接失败" when the page has no next-page link.
bool DeriveNextPageTemplate(TAddressKind kind, QStringView address, QString& page,
                            TListPaging& paging, const TPageOptions& options,
                            const TFirstPageReader& readFirstPage, QString& error);
// The address of page number page.
QString PageAddress(TAddressKind kind, const TListPaging& paging, int page);

// Whether the first page's items are stored (the page lies in the range).
bool StoresFirstPage(const TListPaging& paging, const TPageOptions& options);
// How the page workers start: how many, and the page counter they start from.
struct TPageWorkerPlan
{
    int workers = 0;
    int counterStart = 0;
};
std::optional<TPageWorkerPlan> PlanPageWorkers(const TListPaging& paging,
                                               const TPageOptions& options, int listThreads);

// The expected number of rows of a full shop-family page, learnt from the pages read. Not
// thread-safe: the caller holds the engine lock and the one-at-a-time guard.
class TPageCountCheck final
{
public:
    void Expect(int rows) { m_expected = rows; }
    int Expected() const { return m_expected; }
    bool Settled() const { return m_settled; }
    // Checks a page of rows rows that is not the last page: empty when it is fine, else the
    // message that fails (and retries) the page.
    QString Check(int rows, bool isLastPage, QStringView address);

private:
    int m_expected = 0;
    bool m_settled = false;
    QList<int> m_history;
};

QString ZeroRowsMessage(QStringView address);
QString ListReadFailedMessage(QStringView fetchError, QStringView address);
inline constexpr char16_t kNotAListMessage[] = u"该页面自动跳转到其它页面，读取宝贝列表数量为0，请"
                                               u"查找到“该店铺首页的地址”再输入软件里面下载！";
inline constexpr char16_t kNoNextPageMessage[] = u"读取下一页链接失败";

} // namespace shopharvest
