#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include "engine/access_block.h"
#include "items/property_file.h"
#include "items/worker_log.h"
#include "support/result.h"

namespace shopharvest {

class THttpClient;
class TSettings;

// One place a category's property file can be downloaded from.
struct TPropertySource
{
    QString name;    // for the messages: "淘宝服务器", "淘宝服务器2", "星禾服务器"
    QString address; // the category id is appended
    int retries = 0; // tries after the first
    bool marketplace = false; // answers in the marketplace's way (access limits, error_response)
};

struct TPropertyFileOptions
{
    QString cacheFolder; // the local copies, one file per category
    bool force = false;  // ForceIndex 1: download again once per run
    QList<TPropertySource> sources;
};

// The sources the settings enable, in order; the maker's property-file server is at
// serverAddress (empty: that source is left out).
TPropertyFileOptions PropertyFileOptionsFrom(const TSettings& settings, const QString& cacheFolder,
                                             const QString& serverAddress);
// The same for the sale-property files: the maker's server (/tbcat2.aspx), then the
// marketplace's publish page when the settings allow it.
TPropertyFileOptions SalePropertyFileOptionsFrom(const TSettings& settings,
                                                 const QString& cacheFolder,
                                                 const QString& serverAddress);

// A worker's progress lines of a fetch.
using TPropertyLog = std::function<void(const TWorkerLog&)>;

struct TPropertyFileAnswer
{
    TPropertyFile file;
    // A forced download failed and the good local copy was used instead; reason says why.
    bool keptLocalCopy = false;
    QString reason;
};

// The property files of one run: each category's file is downloaded at most once per run by
// one worker at a time, kept as a local copy, and parsed once. Safe to use from every item
// worker of the run.
class TPropertyFiles final
{
public:
    explicit TPropertyFiles(TPropertyFileOptions options) : m_options(std::move(options)) {}
    TPropertyFiles(const TPropertyFiles&) = delete;
    TPropertyFiles& operator=(const TPropertyFiles&) = delete;

    TResult<TPropertyFileAnswer> Get(THttpClient& client, const QString& categoryId,
                                     const TPropertyLog& log = {});

private:
    TResult<QString> Download(THttpClient& client, const QString& categoryId,
                              const TPropertyLog& log);

    TPropertyFileOptions m_options;
    QMutex m_gate; // one download at a time; held while a category is fetched
    // A category's state in the run: fetched and parsed (in the cache), and downloaded in
    // this run (so that a forced refresh happens once per run). A failed fetch records
    // nothing: the next item of the category tries again.
    QHash<QString, TPropertyFile> m_cache;
    QSet<QString> m_downloaded;
};

// The sale-property files of one run (the category's publish page): each category's file is
// downloaded at most once per run by one worker at a time and kept as a local copy; the text
// is cached for the run. Safe to use from every item worker of the run.
class TSalePropertyFiles final
{
public:
    explicit TSalePropertyFiles(TPropertyFileOptions options) : m_options(std::move(options)) {}
    TSalePropertyFiles(const TSalePropertyFiles&) = delete;
    TSalePropertyFiles& operator=(const TSalePropertyFiles&) = delete;

    // The file's text; cached says the run's copy was used.
    struct TAnswer
    {
        QString text;
        bool cached = false;
    };
    // With blocked, a failure that the marketplace's access block caused (a login redirect,
    // a check code or a limit instead of the file) is told there.
    TResult<TAnswer> Get(THttpClient& client, const QString& categoryId,
                         const TPropertyLog& log = {}, TAccessCheck* blocked = nullptr);

private:
    TPropertyFileOptions m_options;
    QMutex m_gate; // one fetch at a time; held while a category is fetched
    // As for the property files: the run's texts by category, and the categories downloaded
    // in this run.
    QHash<QString, QString> m_cache;
    QSet<QString> m_downloaded;
};

} // namespace shopharvest
