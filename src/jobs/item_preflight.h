#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "output/csv_layout.h"
#include "output/image_folders.h"
#include "rules/desc_templates.h"
#include "output/save_file.h"
#include "store/run_lease.h"

namespace shopharvest {

class TFrontend;
class TItemStore;
class TSettings;
class TSettingsFile;

// Said when no item pipeline or layout is wired in: nothing could be downloaded.
inline constexpr QStringView kItemDownloadUnavailable = u"下载宝贝的功能尚未提供。";

// What an item job starts with once its checks have passed.
struct TItemJobPlan
{
    QString saveFile; // the cleaned path
    QString keywords;
    qint64 rowsToDownload = 0;
    QString imageFolder;
    // Empty when the option of its kind is off.
    TDescImageFolder descImageFolder;     // DownLoadImage
    TDescImageFolder wirelessImageFolder; // DownLoadImage_Wap
    std::shared_ptr<const TCsvLayout> layout;
    // The seller's batch-editing templates, in their order; one that cannot run is left out
    // and the user told so at the start.
    QList<TDescTemplate> descTemplates;
    std::unique_ptr<TSaveFileWriter> writer; // open and locked
    std::unique_ptr<TRunLease> lease;        // the run's mark on the rows it takes
};

// The checks and preparations of an item job's start, in their order: the data-format tips,
// the save-file path, the rows to download (after the rows of runs that ended wait again),
// the open-platform check, the save file made or opened and locked, the question about an
// existing save file, whether an existing file can take the rows, the description-image
// folders, the image tables, the image folder, the run's lease and the header of a new file.
// Each failed check has told the user why, and what a refused start made is gone again. Main
// thread.
class TItemJobPreflight final
{
public:
    // settingsFile may be null (nothing is saved).
    TItemJobPreflight(TFrontend& frontend, TItemStore& store, TSettings& settings,
                      const TSettingsFile* settingsFile);

    // Asked after the rows are counted; false ends the start (it told the user why).
    void SetOpenPlatformCheck(std::function<bool()> check)
    {
        m_openPlatformCheck = std::move(check);
    }
    void SetLayoutFactory(TCsvLayoutFactory factory) { m_layoutFactory = std::move(factory); }
    // Where the batch-editing templates are read (the settings file when not set).
    void SetTemplateFile(const TSettingsFile* file) { m_templateFile = file; }
    // Told when the start has corrected the save-file path.
    void SetSaveFileCorrected(std::function<void(const QString&)> shown)
    {
        m_saveFileCorrected = std::move(shown);
    }

    // Makes the file the writer opens (tests give one that refuses writes).
    void SetSaveFileMaker(TSaveFileMaker make) { m_saveFileMaker = std::move(make); }

    // The plan, with the run's settings snapshot in runSettings; nothing when the start ends.
    std::optional<TItemJobPlan> Run(const QString& saveFileText, const QString& keywords,
                                    TSettings& runSettings);

private:
    bool DataFormatTips();
    // made gets the folders that did not exist before.
    QList<TDescTemplate> LoadDescTemplates();
    bool PrepareDescImageFolders(const TSettings& runSettings, TItemJobPlan& plan,
                                 QStringList& made);

    TFrontend& m_frontend;
    const TSettingsFile* m_templateFile = nullptr;
    TItemStore& m_store;
    TSettings& m_settings;
    const TSettingsFile* m_settingsFile;
    std::function<bool()> m_openPlatformCheck;
    TCsvLayoutFactory m_layoutFactory;
    std::function<void(const QString&)> m_saveFileCorrected;
    TSaveFileMaker m_saveFileMaker;
};

} // namespace shopharvest
