/*
 * Turns each option definition into the look the options page gives it: control name, caption,
 * tab, group, combo items and flags. It also builds the option's tooltip, lists the page's
 * option-window buttons and cleans up typed numbers. Three constant tables drive OptionLook:
 * section looks set tab and group, caption rows give the caption, and look rows override control,
 * caption, group, items and flags. OptionLook applies them in that order over a default built from
 * section name and key, so a look row always wins over a caption row. Finish-task items and
 * numbered items for small index options come last, only where no row gave items.
 */
#include "app/options_layout.h"

#include <climits>
#include <cmath>
#include <optional>

#include "app/finish_tasks.h"
#include "imaging/desc_option_forms.h"
#include "support/host_tokens.h"
#include "support/money.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// Tabs of the page.
constexpr const char16_t* kTabDownload = u"下载选项";
// Tab of the USERDEFINE and AddDEFINE sections; the download tab before it holds UPDATEINFO,
// SAVEFILE, BEFOREINFO, TOPAPP and PLAYSOUND.
constexpr const char16_t* kTabUserDefine = u"自定义字段";
// Holds the description-image sections without the _Wap suffix; each has a _Wap twin on the next
// tab, except IMAGEJUMPOPTION, which has none.
constexpr const char16_t* kTabDescImages = u"描述图片";
// Holds the _Wap image sections; RENAMETITLE_Wap is the one _Wap section kept off this tab, placed
// on the title tab beside RENAMETITLE.
constexpr const char16_t* kTabWapImages = u"手机端详情图片";
// Holds PRICE, PriceOption, SALEPRICE, NUMBER and SALENUMBER.
constexpr const char16_t* kTabPrice = u"价格与数量";
// Holds NotDownTitle, DESCBATCHEDIT, DESCEDIT, DescOption, RENAMETITLE, RENAMETITLE_Wap,
// RENAMEBABYTITLE and TITLEORDEROPTION.
constexpr const char16_t* kTabTitle = u"标题与描述";
// Holds SaleOption, PropOption, PropFileOption, PropFile2Option and PROPSOPT; TOPAPP, whose group
// has the kGroupProps text, sits on the download tab instead.
constexpr const char16_t* kTabProps = u"属性";
// Holds RENAMETBI, LOGOIMAGEFAI, SALEIMAGEFAI and LOGOORDEROPTION. A look row naming
// kGroupMainImage does not move its option here: only the option's section decides its tab.
constexpr const char16_t* kTabMainImages = u"主图";
// Holds SockMonitor, SockMonitorOpt and ProxyOption.
constexpr const char16_t* kTabNetwork = u"网络与登陆";
// Holds WELCOME, WELCOME2, CLOSEINFO and OtherINFO, and is the tab OptionLook falls back to for
// any section without an entry in kSectionLooks.
constexpr const char16_t* kTabOther = u"其它选项";

// Groups of the main options, which the settings file keeps in one section.
constexpr const char16_t* kGroupFinish = u"设置下载宝贝完成执行任务";
// kGroupItem, kGroupProps and kGroupFinish double as section captions in kSectionLooks
// (UPDATEINFO, TOPAPP, PLAYSOUND). An option placed by a look row and one placed only by its
// section therefore end under the same group text.
constexpr const char16_t* kGroupList = u"列表下载";
// These group constants also fill the group field of kButtons, so a button and the options it sits
// with carry the same group text.
constexpr const char16_t* kGroupItem = u"宝贝下载";
constexpr const char16_t* kGroupProps = u"宝贝属性";
// Used by the DownLoadImageMode and ImageDirName rows and by the main-image buttons in kButtons.
constexpr const char16_t* kGroupMainImage = u"宝贝主图";
constexpr const char16_t* kGroupDescImage = u"宝贝描述图片";
constexpr const char16_t* kGroupWapImage = u"手机端宝贝详情图片";
// Only hidden rows use this group: all three log options, ClearMessForNum, DownMessage and
// MessAll, carry kHidden.
constexpr const char16_t* kGroupLog = u"下载信息";

// One entry of kSectionLooks. FindSectionLook takes the first entry whose id matches, so a section
// listed twice would use its first entry.
struct TSectionLook
{
    TSection id;
    // One of the kTab constants; it is the only source of an option's tab in OptionLook.
    const char16_t* tab;
    // Becomes the option's group in OptionLook unless a look row names another group; options with
    // neither keep this text.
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

// One entry of kLookRows; every field but id replaces or adds to what OptionLook built from the
// section and caption tables.
struct TLookRow
{
    TOption id;
    // Replaces the generated opt_ control name outright; nothing is prefixed, so the row must hold
    // the full name.
    const char16_t* control;
    // Used as written: unlike caption-table captions, it is not passed through ExpandHosts.
    const char16_t* caption;
    // A null group keeps the section's group, so rows without one sit under the group their
    // section look gives.
    const char16_t* group = nullptr; // the section's group when null
    // Split on every '|', so an item cannot itself hold '|'. For example, the DownMessage row's
    // two names joined by one '|' become two items.
    const char16_t* items = nullptr; // combo box items separated by "|"
    // Copied into TOptionLook::flags unchanged; OptionLook neither sets nor tests any bit itself.
    std::uint8_t flags = 0;
};

// Short aliases for the two TOptionLook flags, so table rows stay short.
constexpr std::uint8_t kHidden = TOptionLook::kHidden;
constexpr std::uint8_t kElsewhere = TOptionLook::kElsewhere;

// Shared by the description, _Wap and main-image naming rows, so all four naming combos list the
// same five items in the same order.
constexpr const char16_t* kNamingModes = u"保留原名|宝贝标题|宝贝编号|随机码|日期时间";
// Three items, shared by every multi-image separator row.
constexpr const char16_t* kSuffixKinds = u"数字序号|大写字母|小写字母";
// Two items, so these position combos offer only index 0 and 1.
constexpr const char16_t* kSuffixPositions = u"放前面|放后面";

// Options the page names, places or fills itself: their control, caption and group.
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

struct TCaptionRow
{
    TOption id;
    const char16_t* caption;
};

// Captions of the options whose controls keep their section-and-key names and their section's
// group. Host tokens in a caption are expanded.
constexpr TCaptionRow kCaptionRows[] = {
    {TOption::UserDetail, u"宝贝描述："},
    {TOption::UserWireless, u"手机端描述："},
    {TOption::UserCategory, u"宝贝类目："},
    {TOption::UDValiDate, u"有效期："},
    {TOption::ShipCost, u"运费："},
    {TOption::UDFreightFree, u"包邮过滤："},
    {TOption::PostalCost, u"平邮费用："},
    {TOption::ExpressCost, u"快递费用："},
    {TOption::EMSCost, u"EMS费用："},
    {TOption::UDProvince, u"所在省份："},
    {TOption::UDCity, u"所在城市："},
    {TOption::UDNewOld, u"新旧程度："},
    {TOption::UDSevenDays, u"七天退换："},
    {TOption::UDSellPromise, u"退换货承诺："},
    {TOption::UDOneThree, u"假一赔三："},
    {TOption::UDPayMethod, u"付款方式："},
    {TOption::UDAutoCreate, u"自动重发："},
    {TOption::UDdiscount, u"会员打折："},
    {TOption::UDguarantee, u"保修："},
    {TOption::UDinvoice, u"发票："},
    {TOption::UDPrice, u"宝贝价格："},
    {TOption::UDshopwindow, u"橱窗推荐："},
    {TOption::UDapprovestatus, u"上架状态："},
    {TOption::UDapproveDate, u"预定上架日期："},
    {TOption::UDapproveTime, u"预定上架时间："},
    {TOption::UDOuterid, u"商家编码："},
    {TOption::UDBarcode, u"条形码："},
    {TOption::UDSubTitle, u"副标题："},
    {TOption::UDBabyNumberSel, u"宝贝数量："},
    {TOption::UDBabyNumber, u"自定义宝贝数量："},
    {TOption::UDSaleNumberSel, u"销售属性数量："},
    {TOption::UDSaleNumber, u"自定义销售属性数量："},
    {TOption::UDAuctionPoint, u"返点比例"},
    {TOption::Createtime_join, u"发布时间 两个条件的关系："},
    {TOption::Createtime_op1, u"发布时间："},
    {TOption::Createtime_op2, u"发布时间 条件二："},
    {TOption::Createtime_Date1, u"发布时间 条件一日期："},
    {TOption::Createtime_Date2, u"发布时间 条件二日期："},
    {TOption::Createtime_Time1, u"发布时间 条件一时间："},
    {TOption::Createtime_Time2, u"发布时间 条件二时间："},
    {TOption::listtime_join, u"上架时间 两个条件的关系："},
    {TOption::listtime_op1, u"上架时间："},
    {TOption::listtime_op2, u"上架时间 条件二："},
    {TOption::listtime_Date1, u"上架时间 条件一日期："},
    {TOption::listtime_Date2, u"上架时间 条件二日期："},
    {TOption::listtime_Time1, u"上架时间 条件一时间："},
    {TOption::listtime_Time2, u"上架时间 条件二时间："},
    {TOption::modified_join, u"修改时间 两个条件的关系："},
    {TOption::modified_op1, u"修改时间："},
    {TOption::modified_op2, u"修改时间 条件二："},
    {TOption::modified_Date1, u"修改时间 条件一日期："},
    {TOption::modified_Date2, u"修改时间 条件二日期："},
    {TOption::modified_Time1, u"修改时间 条件一时间："},
    {TOption::modified_Time2, u"修改时间 条件二时间："},
    {TOption::Delisttime_join, u"下架时间 两个条件的关系："},
    {TOption::Delisttime_op1, u"下架时间："},
    {TOption::Delisttime_op2, u"下架时间 条件二："},
    {TOption::Delisttime_Date1, u"下架时间 条件一日期："},
    {TOption::Delisttime_Date2, u"下架时间 条件二日期："},
    {TOption::Delisttime_Time1, u"下架时间 条件一时间："},
    {TOption::Delisttime_Time2, u"下架时间 条件二时间："},
    {TOption::approvestatus_Date, u"定时上架日期："},
    {TOption::approvestatus_Time, u"定时上架时间："},
    {TOption::SellOut_join, u"已售出数量 两个条件的关系："},
    {TOption::SellOut_op1, u"已售出数量："},
    {TOption::SellOut_op2, u"已售出数量 条件二："},
    {TOption::SellOut_num1, u"已售出数量 条件一数值："},
    {TOption::SellOut_num2, u"已售出数量 条件二数值："},
    {TOption::Baby_join, u"价格 两个条件的关系："},
    {TOption::Baby_op1, u"价格："},
    {TOption::Baby_op2, u"价格 条件二："},
    {TOption::Baby_num1, u"价格 条件一数值："},
    {TOption::Baby_num2, u"价格 条件二数值："},
    {TOption::Number_join, u"库存数量 两个条件的关系："},
    {TOption::Number_op1, u"库存数量："},
    {TOption::Number_op2, u"库存数量 条件二："},
    {TOption::Number_num1, u"库存数量 条件一数值："},
    {TOption::Number_num2, u"库存数量 条件二数值："},
    {TOption::SaleNumber_join, u"销售属性库存数量 两个条件的关系："},
    {TOption::SaleNumber_op1, u"销售属性库存数量："},
    {TOption::SaleNumber_op2, u"销售属性库存数量 条件二："},
    {TOption::SaleNumber_num1, u"销售属性库存数量 条件一数值："},
    {TOption::SaleNumber_num2, u"销售属性库存数量 条件二数值："},
    {TOption::BabyLink_Add, u"宝贝链接列："},
    {TOption::SellOut_Add, u"已售出数量列："},
    {TOption::BabyPrice_Add, u"另一种价格列："},
    {TOption::WangWang_Add, u"卖家旺旺列："},
    {TOption::DLImageKeyWord, u"关键词条件："},
    {TOption::DLImageTaobao, u"图片空间："},
    {TOption::DLImageLink, u"跳转链接："},
    {TOption::DLImageBNum, u"从第几张："},
    {TOption::DLImageENum, u"到第几张："},
    {TOption::DLImageBSelect, u"从"},
    {TOption::DLImageESelect, u"到"},
    {TOption::DownLoadImageType_jpg, u".jpg"},
    {TOption::DownLoadImageType_jpeg, u".jpeg"},
    {TOption::DownLoadImageType_gif, u".gif"},
    {TOption::DownLoadImageType_bmp, u".bmp"},
    {TOption::DownLoadImageType_png, u".png"},
    {TOption::DownLoadImageType_none, u"无后缀"},
    {TOption::DownLoadImageProperty_src, u"src属性中的图片"},
    {TOption::DownLoadImageProperty_background, u"background属性中的图片"},
    {TOption::DLImageKeyWord_Wap, u"关键词条件："},
    {TOption::DLImageTaobao_Wap, u"图片空间："},
    {TOption::DLImageLink_Wap, u"跳转链接："},
    {TOption::DLImageBNum_Wap, u"从第几张："},
    {TOption::DLImageENum_Wap, u"到第几张："},
    {TOption::DLImageBSelect_Wap, u"从"},
    {TOption::DLImageESelect_Wap, u"到"},
    {TOption::DownLoadImageType_Wap_jpg, u".jpg"},
    {TOption::DownLoadImageType_Wap_jpeg, u".jpeg"},
    {TOption::DownLoadImageType_Wap_gif, u".gif"},
    {TOption::DownLoadImageType_Wap_bmp, u".bmp"},
    {TOption::DownLoadImageType_Wap_png, u".png"},
    {TOption::DownLoadImageType_Wap_none, u"无后缀"},
    {TOption::DownLoadImageProperty_Wap_src, u"src属性中的图片"},
    {TOption::DownLoadImageProperty_Wap_background, u"background属性中的图片"},
    {TOption::DelImageKeyWord, u"关键词条件："},
    {TOption::DelImageTaobao, u"图片空间："},
    {TOption::DelImageLink, u"跳转链接："},
    {TOption::DeleteImageOpen, u"按条件范围删除图片"},
    {TOption::DeleteImageNumOpen, u"按数量范围删除图片，仅保留"},
    {TOption::DelImageBNum, u"从第几张："},
    {TOption::DelImageENum, u"到第几张："},
    {TOption::DelImageBSelect, u"从"},
    {TOption::DelImageESelect, u"到"},
    {TOption::DeleteImageType_jpg, u".jpg"},
    {TOption::DeleteImageType_jpeg, u".jpeg"},
    {TOption::DeleteImageType_gif, u".gif"},
    {TOption::DeleteImageType_bmp, u".bmp"},
    {TOption::DeleteImageType_png, u".png"},
    {TOption::DeleteImageType_none, u"无后缀"},
    {TOption::DeleteImageProperty_src, u"src属性中的图片"},
    {TOption::DeleteImageProperty_background, u"background属性中的图片"},
    {TOption::DelImageKeyWord_Wap, u"关键词条件："},
    {TOption::DelImageTaobao_Wap, u"图片空间："},
    {TOption::DelImageLink_Wap, u"跳转链接："},
    {TOption::DeleteImageOpen_Wap, u"按条件范围删除图片"},
    {TOption::DeleteImageNumOpen_Wap, u"按数量范围删除图片，仅保留"},
    {TOption::DelImageBNum_Wap, u"从第几张："},
    {TOption::DelImageENum_Wap, u"到第几张："},
    {TOption::DelImageBSelect_Wap, u"从"},
    {TOption::DelImageESelect_Wap, u"到"},
    {TOption::DeleteImageType_Wap_jpg, u".jpg"},
    {TOption::DeleteImageType_Wap_jpeg, u".jpeg"},
    {TOption::DeleteImageType_Wap_gif, u".gif"},
    {TOption::DeleteImageType_Wap_bmp, u".bmp"},
    {TOption::DeleteImageType_Wap_png, u".png"},
    {TOption::DeleteImageType_Wap_none, u"无后缀"},
    {TOption::DeleteImageProperty_Wap_src, u"src属性中的图片"},
    {TOption::DeleteImageProperty_Wap_background, u"background属性中的图片"},
    {TOption::DescImagePathAsCSV, u"随【CSV文件保存位置】的改变而改变"},
    {TOption::DescImagePath, u"保存路径："},
    {TOption::DescImagefolder, u"自定义文件夹名："},
    {TOption::ImageSubfolder, u"二级文件夹："},
    {TOption::DescImagePathAsCSV_Wap, u"随【CSV文件保存位置】的改变而改变"},
    {TOption::DescImagePath_Wap, u"保存路径："},
    {TOption::DescImagefolder_Wap, u"自定义文件夹名："},
    {TOption::ImageSubfolder_Wap, u"二级文件夹："},
    {TOption::PriceOperate, u"价格修改方式："},
    {TOption::PriceOperate1, u"价格取整方式："},
    {TOption::NormalPrice, u"价格修改数值："},
    {TOption::PriceRange, u"价格修改范围："},
    {TOption::SelectSalePriceByBaby, u"宝贝价格取销售属性的："},
    {TOption::SalePriceOperate, u"销售属性价格修改方式："},
    {TOption::SalePriceOperate1, u"销售属性价格取整方式："},
    {TOption::SalePrice, u"销售属性价格修改数值："},
    {TOption::SalePriceRange, u"销售属性价格修改范围："},
    {TOption::NumberOperate, u"数量修改方式："},
    {TOption::NumberOperate1, u"数量取整方式："},
    {TOption::NormalNumber, u"数量修改数值："},
    {TOption::NumberRange, u"数量修改范围："},
    {TOption::SaleNumberOperate, u"销售属性数量修改方式："},
    {TOption::SaleNumberOperate1, u"销售属性数量取整方式："},
    {TOption::SaleNumber, u"销售属性数量修改数值："},
    {TOption::SaleNumberRange, u"销售属性数量修改范围："},
    {TOption::NotDownTitle_DXX, u"标题关键词忽略大小写"},
    {TOption::NotDownTitle_QBJ, u"标题关键词全角半角视为相同"},
    {TOption::NotDownTitle_KG, u"标题关键词忽略空格"},
    {TOption::WelcomeNotice, u"启动时显示温馨提示"},
    {TOption::WelcomeNotice2, u"下载宝贝前提示选择数据格式"},
    {TOption::ApiGateway, u"淘宝官方接口地址："},
    {TOption::ReplaceType, u"选择图片空间类型"},
    {TOption::ReplaceAddr, u"请输入域名空间文件夹地址"},
    {TOption::ReplaceType_Wap, u"选择图片空间类型"},
    {TOption::ReplaceAddr_Wap, u"请输入域名空间文件夹地址"},
    {TOption::DescEditTemID, u"批量编辑模板："},
    {TOption::OrderID, u"执行顺序："},
    {TOption::Tips, u"模板名称："},
    {TOption::DelDXX1, u"首部特征忽略大小写"},
    {TOption::DelQBJ1, u"首部特征全角半角视为相同"},
    {TOption::DelKG1, u"首部特征忽略空格"},
    {TOption::DelHH1, u"首部特征忽略换行"},
    {TOption::DelYM1, u"首部特征保留输入源码"},
    {TOption::DelDXX2, u"尾部特征忽略大小写"},
    {TOption::DelQBJ2, u"尾部特征全角半角视为相同"},
    {TOption::DelKG2, u"尾部特征忽略空格"},
    {TOption::DelHH2, u"尾部特征忽略换行"},
    {TOption::DelYM2, u"尾部特征保留输入源码"},
    {TOption::PTDXX, u"普通替换忽略大小写"},
    {TOption::PTKG, u"普通替换忽略空格"},
    {TOption::PTHH, u"普通替换忽略换行"},
    {TOption::PTQBJ, u"普通替换全角半角视为相同"},
    {TOption::QSTZDXX, u"起始特征忽略大小写"},
    {TOption::QSTZQBJ, u"起始特征全角半角视为相同"},
    {TOption::QSTZKG, u"起始特征忽略空格"},
    {TOption::QSTZHH, u"起始特征忽略换行"},
    {TOption::QSTZYM, u"起始特征保留输入源码"},
    {TOption::JSTZDXX, u"结束特征忽略大小写"},
    {TOption::JSTZQBJ, u"结束特征全角半角视为相同"},
    {TOption::JSTZKG, u"结束特征忽略空格"},
    {TOption::JSTZHH, u"结束特征忽略换行"},
    {TOption::JSTZYM, u"结束特征保留输入源码"},
    {TOption::DescEditMode, u"编辑方式："},
    {TOption::DeleteSaleNumZero, u"删除库存数量为0的销售属性组合"},
    {TOption::SaleImageMode, u"销售属性图片："},
    {TOption::SaleOuterID, u"销售属性商家编码："},
    {TOption::SaleBarcode, u"销售属性条形码："},
    {TOption::SelectSalePriceBySale, u"销售属性价格："},
    {TOption::ModifySalePriceSelect, u"销售属性价格修改："},
    {TOption::DeleteSaleTypeSelect, u"删除指定的销售属性类型："},
    {TOption::DeleteAliasSelect, u"销售属性别名："},
    {TOption::UDIsKeepSaleAlias, u"限制销售属性别名的长度"},
    {TOption::UDKeepSaleAlias, u"别名最多保留字数："},
    {TOption::UDIsKeepSale, u"最多只保留前面几组销售属性"},
    {TOption::UDKeepSale, u"保留的销售属性组数："},
    {TOption::UDIsKeepColorSale, u"最多只保留前面几个颜色分类"},
    {TOption::UDKeepColorSale, u"保留的颜色分类个数："},
    {TOption::PropUserInput, u"卖家自行输入的属性："},
    {TOption::CatFileRetryCount1, u"淘宝服务器 失败重试次数"},
    {TOption::CatFileRetryCount2, u"淘宝服务器(二) 失败重试次数"},
    {TOption::CatFileRetryCount3, u"星禾服务器 失败重试次数"},
    {TOption::IsDownItemCat1, u"从淘宝服务器下载"},
    {TOption::IsDownItemCat2, u"从淘宝服务器(二)下载"},
    {TOption::IsDownItemCat3, u"从星禾服务器下载"},
    {TOption::IsUpdateBeforeDown, u"每次先从淘宝服务器更新属性文件再下载"},
    {TOption::ForceIndex, u"属性文件下载时机："},
    {TOption::PropFileServer, u"属性文件服务器地址："},
    {TOption::CatFileRetryCount21, u"星禾服务器 失败重试次数"},
    {TOption::CatFileRetryCount22, u"淘宝服务器 失败重试次数"},
    {TOption::IsDownItemCat21, u"从星禾服务器下载"},
    {TOption::IsDownItemCat22, u"从淘宝服务器下载"},
    {TOption::IsUpdateBeforeDown2, u"每次先从淘宝服务器更新属性文件再下载"},
    {TOption::ForceIndex2, u"属性文件下载时机："},
    {TOption::DeleteTableTag, u"删除所有TABLE标签(宝贝描述源代码里面的表格标签)"},
    {TOption::DeleteImageLink, u"删除跳转链接(包含文字、图片跳转)"},
    {TOption::DeleteFlashLink, u"删除Flash代码"},
    {TOption::DeleteWangLink, u"删除旺旺代码"},
    {TOption::DescDefineModule, u"下载宝贝描述自定义内容区"},
    {TOption::ImageLinkJump, u"将淘宝空间的图片链接加以处理"},
    {TOption::ImageLinkReplace, u"将图片链接关键词⟨cdn-old⟩替换成⟨cdn⟩"},
    {TOption::ImageChangeWidth, u"图片img标签宽度为"},
    {TOption::ImageChangeWidth_Source, u"要修改的宽度："},
    {TOption::ImageChangeWidth_Dest, u"的代码，把宽度改为"},
    {TOption::SaveDataType, u"软件下载出来的数据格式，您是选择:"},
    {TOption::SoftUpdate, u"软件有新版出来了，您是打算:"},
    {TOption::Titlechar_DXX, u"文件夹标题替换时忽略大小写"},
    {TOption::Titlechar_QBJ, u"文件夹标题替换时全角半角视为相同"},
    {TOption::Titlechar_KG, u"文件夹标题替换时忽略空格"},
    {TOption::TitlecharReplace, u"图片文件夹标题替换字符"},
    {TOption::Titlechar_Wap_DXX, u"手机端文件夹标题替换时忽略大小写"},
    {TOption::Titlechar_Wap_QBJ, u"手机端文件夹标题替换时全角半角视为相同"},
    {TOption::Titlechar_Wap_KG, u"手机端文件夹标题替换时忽略空格"},
    {TOption::BabyTitlechar_DXX, u"宝贝标题替换时忽略大小写"},
    {TOption::BabyTitlechar_QBJ, u"宝贝标题替换时全角半角视为相同"},
    {TOption::BabyTitlechar_KG, u"宝贝标题替换时忽略空格"},
    {TOption::TitlecharReplace_Wap, u"手机端图片文件夹标题替换字符"},
    {TOption::BabyTITLEcharReplace, u"宝贝标题替换字符"},
    {TOption::FailDownLoad, u"无法下载的图片"},
    {TOption::RepeatTimes, u"重试次数"},
    {TOption::DeleteHtml, u"同时删除对应的HTML源代码"},
    {TOption::TryRepeatTimes, u"重新下载仍失败前的重试次数"},
    {TOption::TryDeleteHtml, u"删除HTML源代码"},
    {TOption::FailDownLoad_Wap, u"无法下载的图片"},
    {TOption::RepeatTimes_Wap, u"重试次数"},
    {TOption::DeleteHtml_Wap, u"同时删除对应的HTML源代码"},
    {TOption::TryRepeatTimes_Wap, u"重新下载仍失败前的重试次数"},
    {TOption::TryDeleteHtml_Wap, u"删除HTML源代码"},
    {TOption::LImage1Sel, u"下载原始图片"},
    {TOption::LImage2Sel, u"下载720x720图片"},
    {TOption::LImage3Sel, u"下载640x640图片"},
    {TOption::LImage4Sel, u"下载460x460图片"},
    {TOption::LImage5Sel, u"下载400x400图片"},
    {TOption::LImage6Sel, u"下载200x200图片"},
    {TOption::LImage7Sel, u"下载自定义尺寸图片"},
    {TOption::LImage1RT, u"原始图片重试次数："},
    {TOption::LImage2RT, u"720x720图片重试次数："},
    {TOption::LImage3RT, u"640x640图片重试次数："},
    {TOption::LImage4RT, u"460x460图片重试次数："},
    {TOption::LImage5RT, u"400x400图片重试次数："},
    {TOption::LImage6RT, u"200x200图片重试次数："},
    {TOption::LImage7RT, u"自定义尺寸图片重试次数："},
    {TOption::LMyImageSize1, u"自定义尺寸宽度："},
    {TOption::LMyImageSize2, u"自定义尺寸高度："},
    {TOption::LImageFailSel, u"所有尺寸都下载失败时："},
    {TOption::LImageQualitySel, u"Jpg压缩品质预设："},
    {TOption::LImageQuality, u"Jpg压缩品质(-1为不压缩)："},
    {TOption::SImage1Sel, u"下载原始图片"},
    {TOption::SImage2Sel, u"下载720x720图片"},
    {TOption::SImage3Sel, u"下载640x640图片"},
    {TOption::SImage4Sel, u"下载460x460图片"},
    {TOption::SImage5Sel, u"下载400x400图片"},
    {TOption::SImage6Sel, u"下载200x200图片"},
    {TOption::SImage7Sel, u"下载自定义尺寸图片"},
    {TOption::SImage1RT, u"原始图片重试次数："},
    {TOption::SImage2RT, u"720x720图片重试次数："},
    {TOption::SImage3RT, u"640x640图片重试次数："},
    {TOption::SImage4RT, u"460x460图片重试次数："},
    {TOption::SImage5RT, u"400x400图片重试次数："},
    {TOption::SImage6RT, u"200x200图片重试次数："},
    {TOption::SImage7RT, u"自定义尺寸图片重试次数："},
    {TOption::SMyImageSize1, u"自定义尺寸宽度："},
    {TOption::SMyImageSize2, u"自定义尺寸高度："},
    {TOption::SImageFailSel, u"所有尺寸都下载失败时："},
    {TOption::SImageQualitySel, u"Jpg压缩品质预设："},
    {TOption::SImageQuality, u"Jpg压缩品质(-1为不压缩)："},
    {TOption::LogoOrderSelect, u"主图排序方式："},
    {TOption::LogoOrderFixOne, u"排第一的是原来的第几张："},
    {TOption::LogoOrderFixTwo, u"排第二的是原来的第几张："},
    {TOption::LogoOrderFixThree, u"排第三的是原来的第几张："},
    {TOption::LogoOrderFixFour, u"排第四的是原来的第几张："},
    {TOption::LogoOrderFixFive, u"排第五的是原来的第几张："},
    {TOption::LogoOrderFixSix, u"排第六的是原来的第几张："},
    {TOption::TitleOutOrderLevel, u"乱序级别："},
    {TOption::TitleCutDownSel1, u"第一个截短位置："},
    {TOption::TitleCutDownSel2, u"第二个截短位置："},
    {TOption::TitleCutDownNum11, u"第一个位置从第几个字："},
    {TOption::TitleCutDownNum12, u"第一个位置到第几个字："},
    {TOption::TitleCutDownNum21, u"第二个位置从第几个字："},
    {TOption::TitleCutDownNum22, u"第二个位置到第几个字："},
    {TOption::TitleOutOrder, u"标题乱序"},
    {TOption::TitleCutDown, u"标题截短"},
    {TOption::RepairSuffix, u"自动修正图片的后缀名"},
    {TOption::NoRepeatImage, u"遇到已经存在的图片不再重复下载"},
    {TOption::UDGuardImage,
     u"开启图片防盗，保护描述中的图片，在浏览器访问的时候，您的图片不能被右键保存和复制"},
    {TOption::CopyTitleImage, u"复制宝贝主图到描述图片文件夹"},
    {TOption::CopyTitleImageRange, u"复制的主图："},
    {TOption::CopySaleImage, u"复制销售属性图片到描述图片文件夹"},
    {TOption::CopySaleImageRange, u"复制的销售属性图片："},
    {TOption::UDImageSize, u"约束图片的尺寸(单位:像素px)"},
    {TOption::UDMinWidth, u"最小宽度："},
    {TOption::UDMaxWidth, u"最大宽度："},
    {TOption::UDMinHeight, u"最小高度："},
    {TOption::UDMaxHeight, u"最大高度："},
    {TOption::UDDelOutSize, u"删除无法按比例缩放到上面输入范围内的图片和链接"},
    {TOption::UDDelImgWidthHeight, u"对有缩放的图片删除其对应img标签里面的宽度、高度代码"},
    {TOption::IsImageQuality, u"Jpg压缩品质"},
    {TOption::ImageQualitySel, u"压缩品质预设："},
    {TOption::ImageQuality, u"压缩品质(1-100)："},
    {TOption::IsImageScale, u"删除宽度、高度比例>x或者<(1/x)的图片，其中x="},
    {TOption::ImageScale, u"宽高比例x："},
    {TOption::RepairSuffix_Wap, u"自动修正图片的后缀名"},
    {TOption::NoRepeatImage_Wap, u"遇到已经存在的图片不再重复下载"},
    {TOption::UDImageSize_Wap, u"约束图片的尺寸(单位:像素px)"},
    {TOption::UDMinWidth_Wap, u"最小宽度："},
    {TOption::UDMaxWidth_Wap, u"最大宽度："},
    {TOption::UDMinHeight_Wap, u"最小高度："},
    {TOption::UDMaxHeight_Wap, u"最大高度："},
    {TOption::UDDelOutSize_Wap, u"删除无法按比例缩放到上面输入范围内的图片和链接"},
    {TOption::IsImageQuality_Wap, u"Jpg压缩品质"},
    {TOption::ImageQualitySel_Wap, u"压缩品质预设："},
    {TOption::ImageQuality_Wap, u"压缩品质(1-100)："},
    {TOption::IsImageScale_Wap, u"删除宽度、高度比例>x或者<(1/x)的图片，其中x="},
    {TOption::ImageScale_Wap, u"宽高比例x："},
    {TOption::ImageJumpSite, u"跳转网站地址："},
    {TOption::ImageJumpFile, u"跳转页面文件名："},
    {TOption::ImageJump_UseDefault, u"使用软件默认的跳转页面"},
    {TOption::LoginNickName, u"登陆帐号："},
    {TOption::LoginCookie, u"登陆Cookie："},
    {TOption::IsAutoDownLoad, u"成功登陆自动继续下载"},
    {TOption::MonitorType, u"登陆信息检测方式："},
    {TOption::MonAdapters,
     u"待检测的网络适配器，默认选择第一个，如无法检测到登陆信息\n可选择其它适配器试下："},
    {TOption::AttrVersion, u"属性数据版本："},
    {TOption::UseProxy, u"代理方式："},
    {TOption::PServer, u"服务器："},
    {TOption::PPort, u"端  口："},
    {TOption::PUser, u"用户名："},
    {TOption::PPassW, u"密  码："},
    {TOption::CaFile, u"附加信任的证书颁发机构文件(PEM)："},
};

// Linear scan returning the first matching row or null; null leaves the section- and caption-built
// look as it is.
const TLookRow* FindRow(TOption option)
{
    for (const TLookRow& row : kLookRows) {
        if (row.id == option)
            return &row;
    }
    return nullptr;
}

// Linear scan returning the first matching caption; null makes OptionLook show the bare key.
const char16_t* FindCaption(TOption option)
{
    for (const TCaptionRow& row : kCaptionRows) {
        if (row.id == option)
            return row.caption;
    }
    return nullptr;
}

// Linear scan; null sends the option to the other-options tab, grouped under its section's own
// name.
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

// Lists each whole number from the range's min to its max, inclusive, as text. A range of 0 to 3
// gives 0, 1, 2 and 3, so with min 0 a combo index equals its value. Bounds are truncated to int.
// Only IsSmallIndex ranges reach this, which keeps the list at 12 entries or fewer.
QStringList NumberedItems(const TOptionDef& def)
{
    QStringList items;
    for (int i = static_cast<int>(def.range.min); i <= static_cast<int>(def.range.max); ++i)
        items << QString::number(i);
    return items;
}

// An index option of a few values gets a combo box even where no items are named for it.
constexpr int kMaxNumberedItems = 12;

// True for an Int option bounded from 0 up to a max of 1 through 11. A range 0..1 gives a two-item
// combo and 0..11 twelve items, while 0..12, or a range starting at 1, gets no numbered items.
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
    // Default control name: a section named A and key B give opt_A_B, the pattern many look rows
    // spell out by hand.
    look.control = u"opt_"_s + section.Name() + u'_' + def.Key();
    // A key as caption is only the fallback of an option added without a caption row.
    const char16_t* caption = FindCaption(def.id);
    // Caption-table captions are host-expanded here; an option in neither the caption nor the look
    // table shows its raw key.
    look.caption = caption ? ExpandHosts(QStringView(caption)) : def.Key().toString();
    // Tab and group come from here alone, so a look row can move an option to another group but
    // never to another tab.
    if (const TSectionLook* sectionLook = FindSectionLook(def.section)) {
        look.tab = QString::fromUtf16(sectionLook->tab);
        look.group = QString::fromUtf16(sectionLook->caption);
    } else {
        // Fallback for sections missing from kSectionLooks: the other-options tab, with the
        // section's own name as group.
        look.tab = QString::fromUtf16(kTabOther);
        look.group = section.Name().toString();
    }
    // A look row replaces control and caption unconditionally, but group and items only when set.
    // A row with a null group thus keeps the section's group.
    if (const TLookRow* row = FindRow(def.id)) {
        look.control = QString::fromUtf16(row->control);
        look.caption = QString::fromUtf16(row->caption);
        if (row->group)
            look.group = QString::fromUtf16(row->group);
        if (row->items)
            look.items = QString::fromUtf16(row->items).split(u'|');
        // Assigned, not combined; options without a row keep whatever flags TOptionLook starts
        // with.
        look.flags = row->flags;
    }
    // The FinishTask row names no items, so its combo lists exactly the finish-task texts.
    // Position n holds FinishTaskText(n), for n from 0 to kFinishTaskCount minus one.
    if (def.id == TOption::FinishTask) {
        for (int task = 0; task < kFinishTaskCount; ++task)
            look.items << FinishTaskText(task);
    }
    // Runs last and only on an empty list, so named items or finish tasks are never replaced by
    // numbers.
    if (look.items.isEmpty() && IsSmallIndex(def))
        look.items = NumberedItems(def);
    return look;
}

QString OptionToolTip(const TOptionDef& def)
{
    // Shows the option's section and key: section A with key B gives "[A] B".
    const QString key = u'[' + SectionDef(def.section).Name() + u"] "_s + def.Key();
    // Help for a caption that would mislead on its own.
    if (def.id == TOption::DeleteTableTag)
        return TDescOptionForm::DeleteTablesHelp() + u'\n' + key;
    return key;
}

// The span views a constant static table, so it stays valid for the whole run of the program.
std::span<const TOptionButton> OptionButtons()
{
    return kButtons;
}

// Turns typed number text into the form stored for def. Whenever nothing usable is left, it
// returns defaultText unchanged; defaultText itself is neither parsed nor clamped.
QString NormalizedNumberText(const TOptionDef& def, QStringView text, const QString& defaultText)
{
    QString cleaned = text.toString();
    // Removes the currency sign and commas wherever they stand: " ￥1,234 " becomes "1234" after
    // the trim. A comma used as a decimal mark goes too, so "1,5" is read as "15".
    cleaned.remove(u'￥').remove(u',');
    cleaned = cleaned.trimmed();
    // Blank input, or input made only of signs and commas, falls back to the default.
    if (cleaned.isEmpty())
        return defaultText;

    const bool bounded = def.range.IsBounded();
    // Real options go through TMoney, so the value is clamped and formatted in that type's fixed
    // units rather than as a double.
    if (def.type == TOptionType::Real) {
        const std::optional<TMoney> amount = ParseMoney(cleaned);
        // Unparsable money text gives the default, not a clamped value.
        if (!amount)
            return defaultText;
        TMoney value = *amount;
        if (bounded) {
            // Bounds are scaled by kScale and rounded with llround. A bound whose scaled product
            // lands a hair under a whole unit through floating-point error still maps to that
            // unit, rather than being cut down by one as truncation would.
            const TMoney max = TMoney::FromUnits(std::llround(def.range.max * TMoney::kScale));
            const TMoney min = TMoney::FromUnits(std::llround(def.range.min * TMoney::kScale));
            // Clamps into min and max; an unbounded Real range keeps the parsed amount as it is.
            value = value > max ? max : value < min ? min : value;
        }
        return FormatMoney(value);
    }

    bool ok = false;
    // toLongLong fails on fractions such as "1.5", on other text, and on numbers beyond the
    // qlonglong range; each of these returns the default.
    qlonglong value = cleaned.toLongLong(&ok);
    if (!ok)
        return defaultText;
    // Unbounded Int options clamp to the int range, so "99999999999" gives "2147483647". Bounded
    // limits are cast, so a fractional bound is truncated toward zero: a max of 9.5 clamps at 9.
    const qlonglong max = bounded ? static_cast<qlonglong>(def.range.max) : INT_MAX;
    const qlonglong min = bounded ? static_cast<qlonglong>(def.range.min) : INT_MIN;
    // With a range of 1 to 10: "0" and "-5" give "1", "25" gives "10", and "7" stays "7".
    value = value > max ? max : value < min ? min : value;
    // Output is the plain decimal number, so leading zeros such as "007" come back as "7".
    return QString::number(value);
}

} // namespace shopharvest
