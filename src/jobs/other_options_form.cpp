/*
 * Carries the other-options window's three choices between the settings and the form: Load reads
 * each as a caption index, the caption functions give each group's fixed texts, and Save writes
 * the indices back, clamped to their group's caption count.
 */
#include "jobs/other_options_form.h"

#include <algorithm>

#include "config/settings.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

TOtherOptionsForm TOtherOptionsForm::Load(const TSettings& settings)
{
    TOtherOptionsForm form;
    form.dataFormat = settings.Int(TOption::SaveDataType);
    form.updateNotice = settings.Int(TOption::SoftUpdate);
    // A set MinWhenClose flag becomes choice 0 (hide into the tray), an unset one 1.
    form.closeChoice = settings.Bool(TOption::MinWhenClose) ? 0 : 1;
    return form;
}

QString TOtherOptionsForm::Note()
{
    return u"这里的选项一般比较固定，一些选项按平常的使用习惯设置即可。"_s;
}

QString TOtherOptionsForm::DataFormatTitle()
{
    return u"软件下载出来的数据格式，您是选择:"_s;
}

QStringList TOtherOptionsForm::DataFormatItems()
{
    return {u"最新版本：淘宝助理V5.X版"_s, u"经典稳定版本：淘宝助理V4.X版"_s, u"拍拍助理数据格式"_s,
            u"阿里巴巴数据格式"_s};
}

QString TOtherOptionsForm::UpdateNoticeTitle()
{
    return u"软件有新版出来了，您是打算:"_s;
}

QStringList TOtherOptionsForm::UpdateNoticeItems()
{
    return {u"打开软件自动弹出升级提示"_s, u"不自动弹出提示，仅仅在主界面提醒"_s,
            u"关闭升级提示功能，不推荐"_s};
}

QString TOtherOptionsForm::CloseTitle()
{
    return u"您点击了关闭按钮，您是想:"_s;
}

QStringList TOtherOptionsForm::CloseItems()
{
    return {u"隐藏到任务栏通知区域，不退出程序"_s, u"退出程序"_s};
}

void TOtherOptionsForm::Save(TSettings& settings) const
{
    // Clamps into the caption list's range: with four data formats, 7 becomes 3 and -2 becomes 0.
    const auto index = [](int value, const QStringList& items) {
        return std::clamp(value, 0, int(items.size()) - 1);
    };
    settings.SetInt(TOption::SaveDataType, index(dataFormat, DataFormatItems()));
    settings.SetInt(TOption::SoftUpdate, index(updateNotice, UpdateNoticeItems()));
    // Any closeChoice but 0, even an out-of-range one, is saved as quitting.
    settings.SetBool(TOption::MinWhenClose, closeChoice == 0);
}

} // namespace shopharvest
