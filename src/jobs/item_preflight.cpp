#include "jobs/item_preflight.h"

#include <QDir>
#include <QFileInfo>

#include "config/settings.h"
#include "engine/fetch_settings.h"
#include "jobs/desc_template_store.h"
#include "jobs/frontend.h"
#include "jobs/settings_save.h"
#include "store/item_list.h"
#include "store/item_store.h"
#include "store/run_lease.h"
#include "store/store_messages.h"
#include "support/file_write.h"
#include "support/messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Undoes what a start made once it is refused: the save file it created (still empty) and the
// folders it made that stayed empty.
struct TStartCleanup
{
    TSaveFileWriter* writer = nullptr;
    QStringList folders;
    bool kept = false;

    void Keep() { kept = true; }
    ~TStartCleanup()
    {
        if (kept)
            return;
        if (writer)
            writer->Discard();
        // rmdir removes a folder only when it is empty; the deepest first.
        for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
            QDir().rmdir(*folder);
    }
};

} // namespace

TItemJobPreflight::TItemJobPreflight(TFrontend& frontend, TItemStore& store, TSettings& settings,
                                     const TSettingsFile* settingsFile)
    : m_frontend(frontend), m_store(store), m_settings(settings), m_settingsFile(settingsFile)
{}

bool TItemJobPreflight::DataFormatTips()
{
    // No update service is configured, so the update gate stays open.
    if (!m_settings.Bool(TOption::WelcomeNotice2))
        return true;
    int dataFormat = m_settings.Int(TOption::SaveDataType);
    bool dontRemindAgain = false;
    const bool goOn = m_frontend.DataFormatTips(dataFormat, dontRemindAgain);
    m_settings.SetInt(TOption::SaveDataType, dataFormat);
    if (dontRemindAgain)
        m_settings.SetBool(TOption::WelcomeNotice2, false);
    const TSection sections[] = {OptionDef(TOption::SaveDataType).section,
                                 OptionDef(TOption::WelcomeNotice2).section};
    SaveStartSettings(m_frontend, m_settingsFile, m_settings, sections);
    return goOn;
}

QList<TDescTemplate> TItemJobPreflight::LoadDescTemplates()
{
    const TSettingsFile* file = m_templateFile ? m_templateFile : m_settingsFile;
    if (!file)
        return {};
    QStringList problems;
    QList<TDescTemplate> usable = UsableDescTemplates(*file, m_settings, problems);
    // Told once here, not item by item; the run goes on without them.
    if (!problems.isEmpty())
        m_frontend.Inform(u"以下宝贝描述批量编辑模板无法使用，本次下载不使用它们：\r\n"_s +
                          problems.join(u"\r\n"_s));
    return usable;
}

bool TItemJobPreflight::PrepareDescImageFolders(const TSettings& runSettings, TItemJobPlan& plan,
                                                QStringList& made)
{
    struct TKind
    {
        TImageFolderKind kind;
        TOption wanted, besideSaveFile, basePath, choice, userFolder;
        TDescImageFolder TItemJobPlan::*folder;
    };
    static const TKind kKinds[] = {
        {TImageFolderKind::Description, TOption::DownLoadImage, TOption::DescImagePathAsCSV,
         TOption::DescImagePath, TOption::DescImagefolderSelect, TOption::DescImagefolder,
         &TItemJobPlan::descImageFolder},
        {TImageFolderKind::Wireless, TOption::DownLoadImage_Wap, TOption::DescImagePathAsCSV_Wap,
         TOption::DescImagePath_Wap, TOption::DescImagefolderSelect_Wap,
         TOption::DescImagefolder_Wap, &TItemJobPlan::wirelessImageFolder},
    };
    const QFileInfo saveInfo(plan.saveFile);
    for (const TKind& kind : kKinds) {
        if (!runSettings.Bool(kind.wanted))
            continue;
        // The folder setting follows the save file only when the window saw the save file
        // change; the option itself says where the images go, whichever front end started.
        const QString base = runSettings.Bool(kind.besideSaveFile)
                                 ? saveInfo.absolutePath()
                                 : runSettings.Text(kind.basePath);
        TDescFolderRunNames runNames;
        TDescImageFolder folder = DescImageRunFolder(
            base, runSettings.Int(kind.choice), TItemList::SaveFileBaseName(plan.saveFile), true,
            runSettings.Text(kind.userFolder), runNames);
        if (const QString notice = DescImageSpaceNotice(folder.path, kind.kind); !notice.isEmpty())
            m_frontend.Inform(notice);
        if (!QFileInfo::exists(folder.path))
            made.append(folder.path);
        if (const TStatus created = CreateImageFolder(folder.path); !created) {
            m_frontend.Inform(created.ErrorText());
            return false;
        }
        plan.*kind.folder = std::move(folder);
    }
    return true;
}

std::optional<TItemJobPlan> TItemJobPreflight::Run(const QString& saveFileText,
                                                   const QString& keywords, TSettings& runSettings)
{
    if (!m_layoutFactory) {
        m_frontend.Inform(kItemDownloadUnavailable.toString());
        return std::nullopt;
    }
    if (!DataFormatTips())
        return std::nullopt;
    if (const QString problem = ProxySettingsProblem(m_settings); !problem.isEmpty()) {
        m_frontend.Inform(problem);
        return std::nullopt;
    }

    const TResult<TSaveFilePath, TSaveFileError> checked = CheckSaveFile(saveFileText);
    if (!checked) {
        m_frontend.Inform(checked.ErrorText());
        return std::nullopt;
    }
    for (const QString& notice : checked.Value().notices)
        m_frontend.Inform(notice);
    TItemJobPlan plan;
    plan.saveFile = checked.Value().path;
    plan.keywords = keywords;
    const QString enteredFile = saveFileText.trimmed();
    if (plan.saveFile != enteredFile) {
        if (m_saveFileCorrected)
            m_saveFileCorrected(plan.saveFile);
        // The rows were listed under the name as entered; they belong to the corrected file.
        if (TItemList::SaveFileBaseName(plan.saveFile) !=
            TItemList::SaveFileBaseName(enteredFile)) {
            if (const TResult<qint64> moved =
                    m_store.List().MoveRowsToFile(enteredFile, plan.saveFile);
                !moved) {
                m_frontend.Inform(moved.ErrorText());
                return std::nullopt;
            }
        }
    }

    // Rows a killed or ended run still marks as taken wait again, unless they are on their way
    // into a save file (the store's start-up settles those); a living run keeps its own.
    if (const TResult<qint64> released = m_store.List().ReleaseRowsOfEndedRuns(); !released) {
        m_frontend.Inform(released.ErrorText());
        return std::nullopt;
    }
    const TResult<qint64> waiting = m_store.List().CountWaitingRows(plan.saveFile, keywords);
    if (!waiting) {
        m_frontend.Inform(waiting.ErrorText());
        return std::nullopt;
    }
    plan.rowsToDownload = waiting.Value();
    if (plan.rowsToDownload == 0) {
        m_frontend.Inform(u"请先下载(或添加)宝贝列表再执行下载！"_s);
        return std::nullopt;
    }
    if (m_openPlatformCheck && !m_openPlatformCheck())
        return std::nullopt;

    // What a refused start made goes again: the save file it created, the folders it made.
    TStartCleanup cleanup;
    // Made or opened, and locked, before anything looks at it: of two runs on one save file,
    // the second finds the first's file held and is refused.
    plan.writer = std::make_unique<TSaveFileWriter>();
    if (const auto opened = plan.writer->Open(plan.saveFile, m_saveFileMaker); !opened) {
        m_frontend.Inform(opened.ErrorText());
        return std::nullopt;
    }
    cleanup.writer = plan.writer.get();
    bool merge = false;
    if (!plan.writer->Created()) {
        const TAnswer answer =
            m_frontend.Ask(u"当前保存文件已经存在，继续下载将重写或者合并该文件！\r\n下载之前，建议"
                           u"将该文件转移到其它位置或者重命名该名件。"
                           u"\r\n\r\n选择“是”：将重写已有文件，该文件原有内容将丢失。\r\n选择“否”："
                           u"将合并已有文件，数据将会追加到该文件末尾。"
                           u"\r\n选择“取消”：暂时退出不下载。"_s,
                           TQuestion::YesNoCancel);
        if (answer == TAnswer::Cancel)
            return std::nullopt;
        merge = answer == TAnswer::No;
    }
    runSettings = m_settings;
    plan.layout = m_layoutFactory(runSettings);
    // Refused before anything is emptied or created: rows of this layout appended to a file
    // the seller tool reads differently would be lost to it.
    bool writeHeader = !merge;
    if (merge) {
        const auto target = CheckMergeTarget(plan.saveFile, plan.layout->Header());
        if (!target) {
            m_frontend.Inform(target.ErrorText());
            return std::nullopt;
        }
        writeHeader = target.Value() == TMergePlan::WriteHeader;
    }
    if (!PrepareDescImageFolders(runSettings, plan, cleanup.folders))
        return std::nullopt;
    plan.descTemplates = LoadDescTemplates();
    // The image rows of runs that ended go; a run going on beside this one keeps its own.
    if (const TStatus cleared =
            m_store.Images().ClearEndedRuns(QFileInfo(m_store.Database().Path()).absolutePath());
        !cleared) {
        m_frontend.Inform(cleared.ErrorText());
        return std::nullopt;
    }
    // The workers never wait for the secret store: their keys are read here, once.
    if (const TStatus prepared = m_store.Keys().PrepareForJob(); !prepared) {
        m_frontend.Inform(kKeyPoolResetFailed.toString() + prepared.ErrorText() + u"\r\n\r\n"_s +
                          kRetryAdvice.toString());
        return std::nullopt;
    }
    plan.imageFolder = MainImageFolder(plan.saveFile, runSettings.Int(TOption::ImageDirName) != 0);
    if (!QFileInfo::exists(plan.imageFolder))
        cleanup.folders.append(plan.imageFolder);
    if (const TStatus created = CreateImageFolder(plan.imageFolder); !created) {
        m_frontend.Inform(created.ErrorText());
        return std::nullopt;
    }
    TResult<std::unique_ptr<TRunLease>> lease =
        TRunLease::Take(QFileInfo(m_store.Database().Path()).absolutePath());
    if (!lease) {
        m_frontend.Inform(lease.ErrorText());
        return std::nullopt;
    }
    plan.lease = std::move(lease).Value();
    if (writeHeader) {
        if (const auto written = plan.writer->WriteHeader(plan.layout->Header()); !written) {
            m_frontend.Inform(written.ErrorText());
            return std::nullopt;
        }
    }
    cleanup.Keep();
    return plan;
}

} // namespace shopharvest
