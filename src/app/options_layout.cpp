#include "app/options_layout.h"

#include <climits>
#include <cmath>
#include <optional>

#include "app/finish_tasks.h"
#include "support/money.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Tabs of the page.
constexpr const char16_t* kTabDownload = u"下载选项";
constexpr const char16_t* kTabUserDefine = u"自定义字段";
constexpr const char16_t* kTabDescImages = u"描述图片";
constexpr const char16_t* kTabWapImages = u"手机端详情图片";
constexpr const char16_t* kTabPrice = u"价格与数量";
constexpr const char16_t* kTabTitle = u"标题与描述";
constexpr const char16_t* kTabProps = u"属性";
constexpr const char16_t* kTabMainImages = u"主图";
constexpr const char16_t* kTabNetwork = u"网络与登陆";
constexpr const char16_t* kTabOther = u"其它选项";

// Groups of the main options, which the settings file keeps in one section.
constexpr const char16_t* kGroupFinish = u"设置下载宝贝完成执行任务";
constexpr const char16_t* kGroupList = u"列表下载";
constexpr const char16_t* kGroupItem = u"宝贝下载";
constexpr const char16_t* kGroupProps = u"宝贝属性";
constexpr const char16_t* kGroupMainImage = u"宝贝主图";
constexpr const char16_t* kGroupDescImage = u"宝贝描述图片";
constexpr const char16_t* kGroupWapImage = u"手机端宝贝详情图片";
constexpr const char16_t* kGroupLog = u"下载信息";

struct TSectionLook
{
    TSection id;
    const char16_t* tab;
    const char16_t* caption;
};

// One group per section, captioned after what its options are for.
constexpr TSectionLook kSectionLooks[] = {
    {TSection::UPDATEINFO, kTabDownload, kGroupItem},
    {TSection::SAVEFILE, kTabDownload, u"保存文件"},
    {TSection::USERDEFINE, kTabUserDefine, u"自定义字段与宝贝过滤"},
    {TSection::AddDEFINE, kTabUserDefine, u"增加字段"},
    {TSection::BEFOREINFO, kTabDownload, u"下载方式"},
    {TSection::DownLoadImageRange, kTabDescImages, u"宝贝描述图片 下载范围"},
    {TSection::DownLoadImageType, kTabDescImages, u"宝贝描述图片 下载类型"},
    {TSection::DownLoadImageProperty, kTabDescImages, u"宝贝描述图片 图片所在属性"},
    {TSection::DownLoadImageRange_Wap, kTabWapImages, u"手机端宝贝详情图片 下载范围"},
    {TSection::DownLoadImageType_Wap, kTabWapImages, u"手机端宝贝详情图片 下载类型"},
    {TSection::DownLoadImageProperty_Wap, kTabWapImages, u"手机端宝贝详情图片 图片所在属性"},
    {TSection::DeleteImageRange, kTabDescImages, u"宝贝描述图片 删除图片"},
    {TSection::DeleteImageType, kTabDescImages, u"宝贝描述图片 删除类型"},
    {TSection::DeleteImageProperty, kTabDescImages, u"宝贝描述图片 删除所在属性"},
    {TSection::DeleteImageRange_Wap, kTabWapImages, u"手机端详情图片 删除图片"},
    {TSection::DeleteImageType_Wap, kTabWapImages, u"手机端详情图片 删除类型"},
    {TSection::DeleteImageProperty_Wap, kTabWapImages, u"手机端详情图片 删除所在属性"},
    {TSection::SAVEIMAGE, kTabDescImages, u"宝贝描述图片 保存选项"},
    {TSection::SAVEIMAGE_Wap, kTabWapImages, u"手机端宝贝详情图片 保存选项"},
    {TSection::PRICE, kTabPrice, u"修改价格（淘宝助理基本信息页面)"},
    {TSection::PriceOption, kTabPrice, u"下载宝贝基本价格(一口价/拍卖起拍价) 选项"},
    {TSection::SALEPRICE, kTabPrice, u"修改销售属性价格（淘宝助理销售属性页面)"},
    {TSection::NUMBER, kTabPrice, u"修改数量（淘宝助理基本信息页面)"},
    {TSection::SALENUMBER, kTabPrice, u"修改销售属性数量（淘宝助理销售属性页面)"},
    {TSection::NotDownTitle, kTabTitle, u"不下载的宝贝标题"},
    {TSection::WELCOME, kTabOther, u"欢迎提示"},
    {TSection::WELCOME2, kTabOther, u"欢迎提示（二）"},
    {TSection::TOPAPP, kTabDownload, kGroupProps},
    {TSection::ReplaceOption, kTabDescImages, u"替换宝贝描述图片链接选项"},
    {TSection::ReplaceOption_Wap, kTabWapImages, u"替换手机端宝贝详情图片链接选项"},
    {TSection::DESCBATCHEDIT, kTabTitle, u"宝贝描述 批量编辑"},
    {TSection::DESCEDIT, kTabTitle, u"宝贝描述 批量编辑模板（在模板窗口中编辑）"},
    {TSection::SaleOption, kTabProps, u"下载销售属性 选项"},
    {TSection::PropOption, kTabProps, u"下载宝贝属性 选项"},
    {TSection::PropFileOption, kTabProps, u"下载宝贝属性文件 选项"},
    {TSection::PropFile2Option, kTabProps, u"下载销售属性文件 选项"},
    {TSection::DescOption, kTabTitle, u"宝贝描述其它选项设置"},
    {TSection::CLOSEINFO, kTabOther, u"关闭提示"},
    {TSection::OtherINFO, kTabOther, u"其它选项设置"},
    {TSection::RENAMEIMAGE, kTabDescImages, u"宝贝描述图片 命名选项"},
    {TSection::RENAMEIMAGE_Wap, kTabWapImages, u"手机端宝贝详情图片 命名选项"},
    {TSection::RENAMETBI, kTabMainImages, u"宝贝主图 命名选项"},
    {TSection::RENAMETITLE, kTabTitle, u"图片文件夹标题 字符替换"},
    {TSection::RENAMETITLE_Wap, kTabTitle, u"手机端图片文件夹标题 字符替换"},
    {TSection::RENAMEBABYTITLE, kTabTitle, u"宝贝标题 字符替换"},
    {TSection::PLAYSOUND, kTabDownload, kGroupFinish},
    {TSection::DESCIMAGEFAIL, kTabDescImages, u"宝贝描述图片 下载失败选项"},
    {TSection::DESCIMAGEFAIL_Wap, kTabWapImages, u"手机端宝贝详情图片 下载失败选项"},
    {TSection::LOGOIMAGEFAI, kTabMainImages, u"宝贝主图 下载选项"},
    {TSection::SALEIMAGEFAI, kTabMainImages, u"销售属性图片 下载选项"},
    {TSection::LOGOORDEROPTION, kTabMainImages, u"宝贝主图 排序选项"},
    {TSection::TITLEORDEROPTION, kTabTitle, u"宝贝标题 乱序与截短"},
    {TSection::DESCIMAGEOPTION, kTabDescImages, u"宝贝描述图片 其它选项"},
    {TSection::DESCIMAGEOPTION_Wap, kTabWapImages, u"手机端宝贝详情图片 其它选项"},
    {TSection::IMAGEJUMPOPTION, kTabDescImages, u"图片链接跳转"},
    {TSection::SockMonitor, kTabNetwork, u"登陆"},
    {TSection::SockMonitorOpt, kTabNetwork, u"登陆抓包选项"},
    {TSection::PROPSOPT, kTabProps, u"属性数据"},
    {TSection::ProxyOption, kTabNetwork, u"设置代理服务器"},
};

struct TLookRow
{
    TOption id;
    const char16_t* control;
    const char16_t* caption;
    const char16_t* group = nullptr; // the section's group when null
    const char16_t* items = nullptr; // combo box items separated by "|"
    std::uint8_t flags = 0;
};

constexpr std::uint8_t kHidden = TOptionLook::kHidden;
constexpr std::uint8_t kElsewhere = TOptionLook::kElsewhere;

constexpr const char16_t* kNamingModes = u"保留原名|宝贝标题|宝贝编号|随机码|日期时间";
constexpr const char16_t* kSuffixKinds = u"数字序号|大写字母|小写字母";
constexpr const char16_t* kSuffixPositions = u"放前面|放后面";

// The controls and captions the window's Parts give; the rest fall back to their key.
constexpr TLookRow kLookRows[] = {
    {TOption::FinishTask, u"TaskCbb", u"下载完成后", kGroupFinish}, // items: the finish tasks
    {TOption::LapseTips, u"Chk_Lapse", u"执行任务前", kGroupFinish},
    {TOption::LapseTime, u"LapseTimeEdt", u"秒进行倒计时提示", kGroupFinish},
    {TOption::SoundTips, u"chk_Soundtips", u"下载完成声音提示", kGroupFinish},
    {TOption::SoundPath, u"opt_PLAYSOUND_SoundPath", u"声音文件：", kGroupFinish},
    {TOption::StartPage, u"BPageEdit", u"起始页：", kGroupList},
    {TOption::EndPage, u"EPageEdit", u"结束页：", kGroupList},
    {TOption::PageNum, u"PageNumEdit", u"每页宝贝数：", kGroupList, nullptr, kHidden},
    {TOption::DBListThreadNum, u"DBListNEdit", u"列表下载线程数：", kGroupList},
    {TOption::ListError, u"ListErrorEdit", u"列表页失败重试次数：", kGroupList},
    {TOption::RealTimeDisplay, u"Chk_RealTimeDisplay", u"下载过程打开实时显示", kGroupList},
    {TOption::AutoDetectMul, u"Chk_AutoDetectMul", u"列表下载完成后自动去除重复宝贝", kGroupList},
    {TOption::DBThreadNum, u"DBNEdit", u"宝贝下载线程数："},
    {TOption::BabyError, u"BabyErrorEdit", u"宝贝失败重试次数："},
    {TOption::DownInterval, u"DownIntervalEdt", u"下载间隔(秒)："},
    {TOption::PageTimeout, u"PageTimeoutEdt", u"网页超时(秒)："},
    {TOption::ImageTimeout, u"ImageTimeoutEdt", u"图片超时(秒)："},
    {TOption::FilterSoldOut, u"Chk_FilterSoldOut", u"过滤已下架的宝贝"},
    {TOption::IpLimit, u"Chk_IpLimit", u"遇到淘宝限制IP访问量时不暂停，继续下载"},
    {TOption::ForbidCheckCode, u"Chk_ForbidCheckCode",
     u"禁用输入验证码模式，仅使用登陆模式，可切换帐号登陆再下载"},
    {TOption::ClearMessForNum, u"MessClearEdt", u"条记录", kGroupLog, nullptr, kHidden},
    {TOption::DownMessage, u"DownMessageCbb", u"下载信息：", kGroupLog, u"全部保留|仅保留",
     kHidden},
    {TOption::MessAll, u"chk_messall", u"包含所有线程信息", kGroupLog, nullptr, kHidden},
    {TOption::Isproperty, u"Chk_Props", u"下载宝贝属性", kGroupProps},
    {TOption::IsSalePros, u"Chk_SaleProps", u"下载销售属性", kGroupProps},
    {TOption::IsTbInterface, u"chk_TbInterface", u"使用淘宝官方接口方式", kGroupProps},
    {TOption::IsPropsFile, u"chk_PropsFile", u"下载属性文件方式", kGroupProps},
    {TOption::App_Key, u"Edt_Key", u"App Key", kGroupProps},
    {TOption::App_Secret, u"Edt_Secret", u" App Secret", kGroupProps},
    {TOption::DownLoadImageMode, u"DownLoadImageModeCbb", u"主图：", kGroupMainImage,
     u"全部下载(最多6张)|淘宝助理最大支持量(前5张)|阿里巴巴最大支持量(前3张)|只下载第一张图片|"
     u"只下载第二张图片，只有一张时，下载第一张|除第一张外全部下载|"
     u"除第一张外全部下载，只有一张时，下载第一张|空白不下载"},
    {TOption::ImageDirName, u"ImageDirNameCbb", u"存放", kGroupMainImage,
     u"与CSV文件同名的文件夹|images"},
    {TOption::DownLoadImage, u"Chk_DownLoadImage", u"下载描述图片", kGroupDescImage},
    {TOption::ReplaceImage, u"Chk_ReplaceImage", u"替换图片链接(HTML源代码)", kGroupDescImage},
    {TOption::DownLoadImage_Wap, u"Chk_DownLoadImage_Wap", u"下载详情图片", kGroupWapImage},
    {TOption::ReplaceImage_Wap, u"Chk_ReplaceImage_Wap", u"替换图片链接(XML源代码)",
     kGroupWapImage},
    {TOption::SaveFilePath, u"opt_SAVEFILE_SaveFilePath", u"保存文件：", nullptr, nullptr,
     kElsewhere},
    {TOption::UDKeyWord, u"opt_SAVEFILE_UDKeyWord", u"关 键 词：", nullptr, nullptr, kElsewhere},
    {TOption::DownLoadMode, u"opt_BEFOREINFO_DownLoadMode", u"单页下载", nullptr, nullptr,
     kElsewhere},
    {TOption::DescImagefolderSelect, u"opt_SAVEIMAGE_DescImagefolderSelect", u"一级文件夹：",
     nullptr, u"随机码方式|日期时间|与CSV文件同名|CSV文件名+\"_描述图片\"|自定义|忽略该文件夹"},
    {TOption::DescImagefolderSelect_Wap, u"opt_SAVEIMAGE_Wap_DescImagefolderSelect_Wap",
     u"一级文件夹：", nullptr,
     u"随机码方式|日期时间|与CSV文件同名|CSV文件名+\"_描述图片\"|自定义|忽略该文件夹"},
    {TOption::ImageNominate, u"opt_RENAMEIMAGE_ImageNominate", u"命名方式：", nullptr,
     kNamingModes},
    {TOption::ImageNominate_Wap, u"opt_RENAMEIMAGE_Wap_ImageNominate_Wap", u"命名方式：", nullptr,
     kNamingModes},
    {TOption::TbiNominate1, u"opt_RENAMETBI_TbiNominate1", u"主图命名方式：", nullptr,
     kNamingModes},
    {TOption::TbiNominate2, u"opt_RENAMETBI_TbiNominate2", u"销售属性图片命名方式：", nullptr,
     kNamingModes},
    {TOption::tbiMulSeparate1, u"opt_RENAMETBI_tbiMulSeparate1", u"主图多张图片区分：下划线+",
     nullptr, kSuffixKinds},
    {TOption::tbiMulPosition1, u"opt_RENAMETBI_tbiMulPosition1", u"主图下划线和字母(数字)：",
     nullptr, kSuffixPositions},
    {TOption::tbiMulCount1, u"opt_RENAMETBI_tbiMulCount1", u"主图字母(数字)最少要保留的位数："},
    {TOption::tbiFirstOrgin1, u"opt_RENAMETBI_tbiFirstOrgin1", u"主图第一张图片保留原名"},
    {TOption::TbicharReplace1, u"opt_RENAMETBI_TbicharReplace1", u"主图名称替换字符"},
    {TOption::tbichar1_DXX, u"opt_RENAMETBI_tbichar1_DXX", u"主图替换时忽略大小写"},
    {TOption::tbichar1_QBJ, u"opt_RENAMETBI_tbichar1_QBJ", u"主图替换时全角半角视为相同"},
    {TOption::tbichar1_KG, u"opt_RENAMETBI_tbichar1_KG", u"主图替换时忽略空格"},
    {TOption::tbiMulSeparate2, u"opt_RENAMETBI_tbiMulSeparate2",
     u"销售属性图片多张图片区分：下划线+", nullptr, kSuffixKinds},
    {TOption::tbiMulPosition2, u"opt_RENAMETBI_tbiMulPosition2",
     u"销售属性图片下划线和字母(数字)：", nullptr, kSuffixPositions},
    {TOption::tbiMulCount2, u"opt_RENAMETBI_tbiMulCount2",
     u"销售属性图片字母(数字)最少要保留的位数："},
    {TOption::tbiFirstOrgin2, u"opt_RENAMETBI_tbiFirstOrgin2", u"销售属性图片第一张图片保留原名"},
    {TOption::TbicharReplace2, u"opt_RENAMETBI_TbicharReplace2", u"销售属性图片名称替换字符"},
    {TOption::tbichar2_DXX, u"opt_RENAMETBI_tbichar2_DXX", u"销售属性图片替换时忽略大小写"},
    {TOption::tbichar2_QBJ, u"opt_RENAMETBI_tbichar2_QBJ", u"销售属性图片替换时全角半角视为相同"},
    {TOption::tbichar2_KG, u"opt_RENAMETBI_tbichar2_KG", u"销售属性图片替换时忽略空格"},
    {TOption::ImageMulSeparate, u"opt_RENAMEIMAGE_ImageMulSeparate",
     u"描述图片多张图片区分：下划线+", nullptr, kSuffixKinds},
    {TOption::ImageMulPosition, u"opt_RENAMEIMAGE_ImageMulPosition",
     u"描述图片下划线和字母(数字)：", nullptr, kSuffixPositions},
    {TOption::ImageMulCount, u"opt_RENAMEIMAGE_ImageMulCount",
     u"描述图片字母(数字)最少要保留的位数："},
    {TOption::ImageFirstOrgin, u"opt_RENAMEIMAGE_ImageFirstOrgin", u"描述图片第一张图片保留原名"},
    {TOption::ImagecharReplace, u"opt_RENAMEIMAGE_ImagecharReplace", u"描述图片名称替换字符"},
    {TOption::Imagechar_DXX, u"opt_RENAMEIMAGE_Imagechar_DXX", u"描述图片替换时忽略大小写"},
    {TOption::Imagechar_QBJ, u"opt_RENAMEIMAGE_Imagechar_QBJ", u"描述图片替换时全角半角视为相同"},
    {TOption::Imagechar_KG, u"opt_RENAMEIMAGE_Imagechar_KG", u"描述图片替换时忽略空格"},
    {TOption::ImageMulSeparate_Wap, u"opt_RENAMEIMAGE_Wap_ImageMulSeparate_Wap",
     u"详情图片多张图片区分：下划线+", nullptr, kSuffixKinds},
    {TOption::ImageMulPosition_Wap, u"opt_RENAMEIMAGE_Wap_ImageMulPosition_Wap",
     u"详情图片下划线和字母(数字)：", nullptr, kSuffixPositions},
    {TOption::ImageMulCount_Wap, u"opt_RENAMEIMAGE_Wap_ImageMulCount_Wap",
     u"详情图片字母(数字)最少要保留的位数："},
    {TOption::ImageFirstOrgin_Wap, u"opt_RENAMEIMAGE_Wap_ImageFirstOrgin_Wap",
     u"详情图片第一张图片保留原名"},
    {TOption::ImagecharReplace_Wap, u"opt_RENAMEIMAGE_Wap_ImagecharReplace_Wap",
     u"详情图片名称替换字符"},
    {TOption::Imagechar_Wap_DXX, u"opt_RENAMEIMAGE_Wap_Imagechar_Wap_DXX",
     u"详情图片替换时忽略大小写"},
    {TOption::Imagechar_Wap_QBJ, u"opt_RENAMEIMAGE_Wap_Imagechar_Wap_QBJ",
     u"详情图片替换时全角半角视为相同"},
    {TOption::Imagechar_Wap_KG, u"opt_RENAMEIMAGE_Wap_Imagechar_Wap_KG", u"详情图片替换时忽略空格"},
    {TOption::MinWhenClose, u"opt_CLOSEINFO_MinWhenClose", u"最小化到系统托盘区，不退出程序"},
    {TOption::noticeagain, u"opt_CLOSEINFO_noticeagain", u"关闭时提醒"},
};

const TLookRow* FindRow(TOption option)
{
    for (const TLookRow& row : kLookRows) {
        if (row.id == option)
            return &row;
    }
    return nullptr;
}

const TSectionLook* FindSectionLook(TSection section)
{
    for (const TSectionLook& look : kSectionLooks) {
        if (look.id == section)
            return &look;
    }
    return nullptr;
}

// Buttons that open option windows, and the links of the property methods.
constexpr TOptionButton kButtons[] = {
    {u"btnSoundOption", u"声音选项", kGroupFinish},
    {u"PropOptBtn", u"下载选项", kGroupProps},
    {u"PriceBtn", u"&P修改价格", kGroupProps},
    {u"NumberBtn", u"&N修改数量", kGroupProps},
    {u"SaleOptbtn", u"&X其它选项", kGroupProps},
    {u"SalePropOptBtn", u"下载选项", kGroupProps},
    {u"TbInterfaceHelpLbl", u"使用淘宝官方接口方式 帮助", kGroupProps},
    {u"PropsFileHelpLbl", u"下载属性文件方式 帮助", kGroupProps},
    {u"bakBtn", u"&Y备用参数", kGroupProps},
    {u"lbl_ApplyApp", u"如何申请", kGroupProps},
    {u"PropsFileOptBtn", u"下载选项", kGroupProps},
    {u"LogoFailOptionBtn", u"&V下载选项", kGroupMainImage},
    {u"RenameTbiBtn", u"&O图片命名", kGroupMainImage},
    {u"LogoOrderOptionBtn", u"排序选项", kGroupMainImage},
    {u"DownImageBtn", u"&F下载范围", kGroupDescImage},
    {u"DownImageOptionBtn", u"&J其它选项", kGroupDescImage},
    {u"SaveImageBtn", u"&M保存路径", kGroupDescImage},
    {u"RenameImageBtn", u"&U图片命名", kGroupDescImage},
    {u"ReplaceOptionBtn", u"替换选项", kGroupDescImage},
    {u"DescFailOptionBtn", u"&L失败选项", kGroupDescImage, u"DescFailOptionlbl", u"无法下载时"},
    {u"DeleteImageBtn", u"&C删除图片", kGroupDescImage},
    {u"DownImageBtn_Wap", u"&F下载范围", kGroupWapImage},
    {u"DownImageOptionBtn_Wap", u"&J其它选项", kGroupWapImage},
    {u"SaveImageBtn_Wap", u"&M保存路径", kGroupWapImage},
    {u"RenameImageBtn_Wap", u"&U图片命名", kGroupWapImage},
    {u"ReplaceOptionBtn_Wap", u"替换选项", kGroupWapImage},
    {u"DescFailOptionBtn_Wap", u"&L失败选项", kGroupWapImage, u"DescFailOptionlbl_Wap",
     u"无法下载时"},
    {u"btn1", u"删除图片", kGroupWapImage},
    {u"Button3", u"自定义字段", u"自定义字段与宝贝过滤"},
    {u"Button4", u"增加字段", u"增加字段"},
    {u"Button2", u"其它选项", u"修改价格（淘宝助理基本信息页面)"},
    {u"Button7", u"&G修改价格", u"修改价格（淘宝助理基本信息页面)"},
    {u"Button6", u"&K修改数量", u"修改数量（淘宝助理基本信息页面)"},
    {u"btnOtherOption", u"&B其它选项", u"宝贝描述其它选项设置"},
    {u"EditDescBtn", u"&E批量编辑", u"宝贝描述 批量编辑"},
    {u"Button9", u"其它设置", u"其它选项设置"},
    {u"Button5", u"&W代理设置", u"设置代理服务器"},
    {u"LoginModeBtn", u"登陆模式选项", u"登陆"},
};

QStringList NumberedItems(const TOptionDef& def)
{
    QStringList items;
    for (int i = static_cast<int>(def.range.min); i <= static_cast<int>(def.range.max); ++i)
        items << QString::number(i);
    return items;
}

// An index option of a few values gets a combo box even where no Part names its items.
constexpr int kMaxNumberedItems = 12;

bool IsSmallIndex(const TOptionDef& def)
{
    return def.type == TOptionType::Int && def.range.IsBounded() && def.range.min == 0 &&
           def.range.max >= 1 && def.range.max < kMaxNumberedItems;
}

} // namespace

TOptionLook OptionLook(const TOptionDef& def)
{
    const TSectionDef& section = SectionDef(def.section);
    TOptionLook look;
    look.control = u"opt_"_s + section.Name() + u'_' + def.Key();
    look.caption = def.Key().toString();
    if (const TSectionLook* sectionLook = FindSectionLook(def.section)) {
        look.tab = QString::fromUtf16(sectionLook->tab);
        look.group = QString::fromUtf16(sectionLook->caption);
    } else {
        look.tab = QString::fromUtf16(kTabOther);
        look.group = section.Name().toString();
    }
    if (const TLookRow* row = FindRow(def.id)) {
        look.control = QString::fromUtf16(row->control);
        look.caption = QString::fromUtf16(row->caption);
        if (row->group)
            look.group = QString::fromUtf16(row->group);
        if (row->items)
            look.items = QString::fromUtf16(row->items).split(u'|');
        look.flags = row->flags;
    }
    if (def.id == TOption::FinishTask) {
        for (int task = 0; task < kFinishTaskCount; ++task)
            look.items << FinishTaskText(task);
    }
    if (look.items.isEmpty() && IsSmallIndex(def))
        look.items = NumberedItems(def);
    return look;
}

QString OptionToolTip(const TOptionDef& def)
{
    return u'[' + SectionDef(def.section).Name() + u"] "_s + def.Key();
}

std::span<const TOptionButton> OptionButtons()
{
    return kButtons;
}

QString NormalizedNumberText(const TOptionDef& def, QStringView text, const QString& defaultText)
{
    QString cleaned = text.toString();
    cleaned.remove(u'￥').remove(u',');
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return defaultText;

    const bool bounded = def.range.IsBounded();
    if (def.type == TOptionType::Real) {
        const std::optional<TMoney> amount = ParseMoney(cleaned);
        if (!amount)
            return defaultText;
        TMoney value = *amount;
        if (bounded) {
            const TMoney max = TMoney::FromUnits(std::llround(def.range.max * TMoney::kScale));
            const TMoney min = TMoney::FromUnits(std::llround(def.range.min * TMoney::kScale));
            value = value > max ? max : value < min ? min : value;
        }
        return FormatMoney(value);
    }

    bool ok = false;
    qlonglong value = cleaned.toLongLong(&ok);
    if (!ok)
        return defaultText;
    const qlonglong max = bounded ? static_cast<qlonglong>(def.range.max) : INT_MAX;
    const qlonglong min = bounded ? static_cast<qlonglong>(def.range.min) : INT_MIN;
    value = value > max ? max : value < min ? min : value;
    return QString::number(value);
}

} // namespace shopharvest
