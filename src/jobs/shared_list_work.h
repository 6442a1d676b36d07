#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include "engine/access_gate.h"
#include "engine/page_fetcher.h"
#include "items/worker_log.h"
#include "sources/address_kind.h"
#include "sources/list_extraction.h"
#include "sources/page_stepping.h"

namespace shopharvest {

// How a list worker reads the marketplace: the fetches go through the worker's HTTP client.
class TListPageIo
{
public:
    virtual ~TListPageIo() = default;

    virtual TPageResult Fetch(const QString& address, TPageEncoding encoding) = 0;
    virtual void SetCookie(const QString& cookie) = 0;
    virtual void SetReferer(const QString& address) = 0;
    // A login redirect or a check page met by the last fetch of a page of the kind: asks for
    // the login or the check. With Solved, solvedPage is the page the fetch asked for.
    virtual TBlockOutcome AccessBlocked(const TAccessCheck& check, TAddressKind kind,
                                        bool firstPage, QString& solvedPage) = 0;
    // Asks for the IP-limit pause (unless the options say to carry on).
    virtual TBlockOutcome ReportIpLimit() = 0;
    // Whether the attempt that just failed met a block that uses up none of its retries (the
    // run was paused for it, or the user resolved it meanwhile); reading clears it.
    virtual bool TakeUncountedFailure() = 0;
    // True once the job is being stopped: the worker ends at its next safe point.
    virtual bool Stopped() = 0;
};

// Where a list worker puts what it read: the rows into the item list, the lines to the run log.
class TListRowIo
{
public:
    virtual ~TListRowIo() = default;

    // One progress line; the time and worker prefix are added.
    virtual void Log(const TWorkerLog& line) = 0;
    // The job's address changed (shop redirection): the address box shows it.
    virtual void ShowAddress(const QString& address) = 0;
    // Stores the rows of one page, all or none.
    virtual bool StoreRows(const QList<TListRecord>& rows, QString& error) = 0;
};

// What one list worker needs from the world around it. The run controller gives each worker
// its own.
class TListWorkerIo : public TListPageIo, public TListRowIo
{
};

// A page range that holds none of the list's pages (a start page past the list's end).
struct TEmptyRange
{
    int listPages = 0;
    int startPage = 0;
    int endPage = 0;
};

// The values a list job shares between its workers. The first list worker sets the kind, the
// paging and the first expectations before any page worker exists; afterwards only the
// members behind the mutex change.
class TSharedListWork final
{
public:
    TSharedListWork(QString address, TAddressKind kind, TPageOptions options, int listErrors);

    // The first list worker's whole run: the first page with its retries. True when page
    // workers may follow (see PlanPageWorkers).
    bool RunFirstPage(TListWorkerIo& io);
    // One page worker's loop: takes page numbers until the range is done.
    void RunPageWorker(TListWorkerIo& io);

    // Read by the run controller once the first worker has ended.
    const QString& Address() const { return m_address; }
    TAddressKind Kind() const { return m_kind; }
    const TListPaging& Paging() const { return m_paging; }
    const TPageOptions& Options() const { return m_options; }
    void SetPageCounter(int value);
    // The user's character replacement for item titles, applied to every stored title.
    void SetTitleRule(std::function<QString(const QString&)> rule)
    {
        m_titleRule = std::move(rule);
    }

    int ListedTotal() const;
    QStringList FailedPages() const;
    // The pages of the range that were neither stored nor given up: after a Stop, the pages a
    // later run still has to read (the entry address when its first page never ended).
    QStringList UnreadPages() const;
    // Set when the first page was read but the chosen range holds none of the list's pages.
    std::optional<TEmptyRange> EmptyRange() const;

private:
    struct TRead
    {
        bool ok = false;
        bool final = false; // no retry
        QString text;
        QString error;
        QString address; // the address read: a first page may lead to the list behind it
    };

    TRead ReadFirstListPage(TListWorkerIo& io, const QString& address, TAddressKind& kind);
    TRead ReadListPage(TListWorkerIo& io, const QString& address);
    TRead ReadPage(TListWorkerIo& io, const QString& requested, TAddressKind kind, bool firstPage);
    // One attempt at the first page; false with the reason in error (final: no retry).
    bool FirstPageAttempt(TListWorkerIo& io, bool& final, QString& error);
    // One attempt at a later page.
    bool PageAttempt(TListWorkerIo& io, int page, const QString& address, bool& final,
                     QString& error);
    bool StoreRecords(TListWorkerIo& io, const QStringList& records, QString& error);
    void AddFailedPage(const QString& address);

    const QString m_userAddress;
    const TAddressKind m_userKind;
    const TPageOptions m_options;
    const int m_listErrors;
    std::function<QString(const QString&)> m_titleRule;
    // Written by the first list worker only, before page workers exist.
    QString m_address;
    TAddressKind m_kind;
    TListPaging m_paging;

    mutable QMutex m_mutex; // guards the members below
    int m_pageCounter = 1;
    int m_listedTotal = 0;
    QStringList m_failedPages;
    bool m_firstPageEnded = false;
    std::optional<TEmptyRange> m_emptyRange;
    QSet<int> m_pagesEnded; // later pages stored or given up
    TPageCountCheck m_countCheck;
};

} // namespace shopharvest
