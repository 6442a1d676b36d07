#include "jobs/item_preflight.h"

#include <QDir>
#include <QFileInfo>

#include "config/settings.h"
#include "jobs/frontend.h"
#include "jobs/settings_save.h"
#include "store/item_store.h"
#include "store/store_messages.h"
#include "support/messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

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

std::optional<TItemJobPlan> TItemJobPreflight::Run(const QString& saveFileText,
                                                   const QString& keywords, TSettings& runSettings)
{
    if (!m_layoutFactory) {
        m_frontend.Inform(u"下载宝贝的功能尚未提供。"_s);
        return std::nullopt;
    }
    if (!DataFormatTips())
        return std::nullopt;

    const TSaveFileCheck check = CheckSaveFilePath(saveFileText);
    for (const QString& notice : check.notices)
        m_frontend.Inform(notice);
    if (!check.ok) {
        m_frontend.Inform(check.message);
        return std::nullopt;
    }
    TItemJobPlan plan;
    plan.saveFile = check.path;
    plan.keywords = keywords;
    if (plan.saveFile != saveFileText.trimmed() && m_saveFileCorrected)
        m_saveFileCorrected(plan.saveFile);

    if (const TStatus counted =
            m_store.List().CountRows(plan.saveFile, keywords, plan.rowsToDownload);
        !counted) {
        m_frontend.Inform(counted.ErrorText());
        return std::nullopt;
    }
    if (plan.rowsToDownload == 0) {
        m_frontend.Inform(u"请先下载(或添加)宝贝列表再执行下载！"_s);
        return std::nullopt;
    }
    if (m_openPlatformCheck && !m_openPlatformCheck())
        return std::nullopt;

    bool merge = false;
    if (QFileInfo::exists(plan.saveFile)) {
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
        if (const auto free = CheckSaveFileFree(plan.saveFile); !free) {
            m_frontend.Inform(free.ErrorText());
            return std::nullopt;
        }
    }
    for (TImageTable table : {TImageTable::Description, TImageTable::Wireless}) {
        if (const TStatus cleared = m_store.Images().ClearImages(table); !cleared) {
            m_frontend.Inform(cleared.ErrorText());
            return std::nullopt;
        }
    }
    // The secret service answers only on this thread: the workers' keys are read here, once.
    if (const TStatus prepared = m_store.Keys().PrepareForJob(); !prepared) {
        m_frontend.Inform(kKeyPoolResetFailed.toString() + prepared.ErrorText() + u"\r\n\r\n"_s +
                          kRetryAdvice.toString());
        return std::nullopt;
    }
    runSettings = m_settings;
    plan.layout = m_layoutFactory(runSettings);
    if (!merge) {
        if (const auto created = CreateSaveFile(plan.saveFile, plan.layout->Header()); !created) {
            m_frontend.Inform(created.ErrorText());
            return std::nullopt;
        }
    }
    const QFileInfo saveInfo(plan.saveFile);
    plan.imageFolder =
        saveInfo.absolutePath() + u'/' +
        (runSettings.Int(TOption::ImageDirName) != 0 ? u"images"_s : saveInfo.completeBaseName());
    if (!QDir().mkpath(plan.imageFolder)) {
        m_frontend.Inform(u"无法创建图片文件夹："_s + QDir::toNativeSeparators(plan.imageFolder));
        return std::nullopt;
    }

    plan.writer = std::make_unique<TSaveFileWriter>();
    if (const auto opened = plan.writer->Open(plan.saveFile); !opened) {
        m_frontend.Inform(opened.ErrorText());
        return std::nullopt;
    }
    return plan;
}

} // namespace shopharvest
