#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include "items/property_file.h"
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

    TResult<TPropertyFileAnswer> Get(THttpClient& client, const QString& categoryId);

private:
    TResult<QString> Download(THttpClient& client, const QString& categoryId);

    TPropertyFileOptions m_options;
    QMutex m_gate; // one download at a time; held while a category is fetched
    QHash<QString, TPropertyFile> m_cache;
    QSet<QString> m_downloaded;
};

} // namespace shopharvest
