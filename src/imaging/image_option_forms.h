#pragma once

#include <array>

#include <QString>
#include <QStringList>

#include "imaging/desc_images.h"
#include "imaging/image_fit.h"
#include "imaging/main_images.h"
#include "support/result.h"

namespace shopharvest {

class TRandomSource;
class TSettings;

// The values of the image option windows, their checks and their texts. A window binds its
// controls to one of these, loads it from the settings and saves it back; the settings change
// only when the values pass their check. Nothing here knows a widget. The description windows
// serve the wireless description too (the "_Wap" keys), whose captions say "手机端宝贝详情图片"
// where the description's say "宝贝描述图片".

// The JPEG quality of each item of the quality combo boxes, in combo order.
inline constexpr std::array<int, 8> kQualityPresets{100, 90, 75, 60, 50, 40, 25, 10};

// --- Main and sale-property images: size ladder, failure and quality -------------------

// One row of the ladder: its check box and its retry box.
struct TRungBox
{
    bool enabled = false;
    int retries = 1; // 0..999

    bool operator==(const TRungBox&) const = default;
};

// The download options of the main images (LOGOIMAGEFAI) or of the sale-property images
// (SALEIMAGEFAI): the rungs in ladder order from top to bottom (original, custom size, 720,
// 640, 460, 400, 200), the custom size, the fail option and the quality.
struct TLogoImageFailForm
{
    TImagePass pass = TImagePass::Main;
    std::array<TRungBox, kSizeRungCount> rungs;
    int customWidth = 320;  // 1..10000
    int customHeight = 320; // 1..10000
    int failSelect = 1; // "跳出下载当前宝贝并继续下一个", "跳过该图片并继续下载当前宝贝"
    int qualitySelect = 0; // the preset; 0 "源数据" keeps the file as downloaded
    int quality = 100;     // the quality box, 1..100; shows 100 while nothing is re-encoded

    static TLogoImageFailForm Load(const TSettings& settings, TImagePass pass);
    // "宝贝主图 下载选项" or "销售属性图片 下载选项".
    static QString Caption(TImagePass pass);
    static QStringList FailItems();
    static QStringList QualityItems();
    // The rung's check box text: "下载原始图片", "下载320x320图片" (the custom size), ...
    QString RungCaption(int rung) const;
    // Choosing a preset fills the quality box.
    void ChooseQuality(int index);
    // The quality the download re-encodes with: -1 for "源数据", else the box.
    int StoredQuality() const;
    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
};

// --- Order of the main images ----------------------------------------------------------

// The order window: original, fixed or shuffled order, and the six boxes of the fixed order,
// each empty (0) or one of 1..6.
struct TLogoOrderForm
{
    int orderSelect = 0; // TImageOrder
    std::array<int, 6> boxes = kDefaultFixedOrder;

    static TLogoOrderForm Load(const TSettings& settings);
    // "宝贝主图 排序选项".
    static QString Caption();
    // The three radio buttons, in TImageOrder order.
    static QStringList OrderItems();
    // The items of each box: empty, then "1" to "6".
    static QStringList BoxItems();
    // "随机": a random permutation of 1..6; unlike the shuffled order of a run, 1 may come
    // first.
    void Draw(TRandomSource& random);
    // "清空".
    void Clear();
    TStatus Check() const;
    // With all six boxes filled the fixed order is stored (the default order when they are no
    // permutation of 1..6); with a box empty the stored fixed order is left as it is.
    TStatus Save(TSettings& settings) const;
};

// --- Description images: which are downloaded, which are removed -----------------------

// The values of a range window: keyword, image-space and link modes, the types and references
// concerned, the number range and the keyword memo (ImageFilterList or ImageDeleteList, with
// "_Wap" for the wireless description).
struct TImageRangeForm
{
    TImageRangeWindow window = TImageRangeWindow::Download;
    bool wireless = false;
    bool byRules = false; // removal only: "按条件范围删除图片" (DeleteImageOpen)
    bool byNumber = false; // removal only: "按数量范围删除图片，仅保留" (DeleteImageNumOpen)
    int keywordMode = 0;    // TKeywordMode
    int imageSpaceMode = 0; // TImageSpaceMode
    int linkMode = 0;       // TLinkMode; hidden, and never saved, in the wireless window
    TDescImageTypes types;
    bool collectSrc = true;
    bool collectBackground = true;
    TRangeEnd rangeBegin{false, 1}; // "从" side "第" n "张"
    TRangeEnd rangeEnd{true, 1};    // "到" side "第" n "张"; numbers 1..99999
    QString keywordLines;

    static TImageRangeForm Load(const TSettings& settings, TImageRangeWindow window, bool wireless);
    // "宝贝描述图片 下载范围", "宝贝描述图片 删除图片" and the wireless twins
    // ("手机端宝贝详情图片 下载范围", "手机端详情图片 删除图片").
    static QString Caption(TImageRangeWindow window, bool wireless);
    static QStringList KeywordItems();
    static QStringList ImageSpaceItems();
    static QStringList LinkItems();
    // The side of a range end: "最前面数", "最后面倒数".
    static QStringList SideItems();
    bool ShowsLinkCombo() const { return !wireless; }
    // The memo and its import, export and clear buttons.
    bool KeywordMemoEnabled() const { return keywordMode != 0; }
    // The number boxes as edited: while both ends count from the same side the edited number
    // is set equal to the other when it would put the ends out of order (from the front the
    // start never exceeds the end, from the back it never falls below it).
    void EditBeginNumber(int number);
    void EditEndNumber(int number);
    TStatus Check() const;
    // The window's keys, and the memo's lines into its word list (which the caller writes to
    // its file with the settings).
    TStatus Save(TSettings& settings) const;
};

// --- Description images: storing and fitting -------------------------------------------

// The other options window ("其它选项"). The wireless window has no guard, copy or
// width-and-height boxes; their values are neither shown nor saved there.
struct TDescImageOptionForm
{
    bool wireless = false;
    bool noRepeat = true;
    bool repairSuffix = true;
    bool guard = false;
    bool copyMainImages = false; // CopyTitleImage
    int copyMainRange = 0;       // "全部下载", "只下载第一张图片"
    bool copySaleImages = false; // CopySaleImage
    int copySaleRange = 0;
    bool fitSize = false;
    TSizeRange range; // each 0..100000
    bool deleteWidthHeight = true;
    bool deleteOutOfRange = false;
    bool setQuality = false;
    int qualitySelect = 0;
    int quality = 100; // 1..100
    bool checkRatio = false;
    double ratioLimit = 8.0; // two decimals, 1..100

    static TDescImageOptionForm Load(const TSettings& settings, bool wireless);
    static QString Caption(bool wireless);
    static QStringList CopyRangeItems();
    static QStringList QualityItems();
    bool ShowsDescriptionOnlyBoxes() const { return !wireless; }
    // The range boxes, the width-and-height box and the out-of-range box follow the size box;
    // their values are kept and saved while it is off.
    bool SizeBoxesEnabled() const { return fitSize; }
    // Choosing a preset fills the quality box.
    void ChooseQuality(int index);
    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
};

// --- Description images: failed downloads ----------------------------------------------

// The failure window ("下载失败选项"): the failure mode and the boxes each mode shows.
struct TDescImageFailForm
{
    bool wireless = false;
    int failMode = 3;       // TDescImageFailMode
    int retryTimes = 5;     // mode 0, 0..999
    bool deleteHtml = true; // mode 2
    int tryRetryTimes = 5;  // mode 3, 0..999
    bool tryDeleteHtml = true;

    static TDescImageFailForm Load(const TSettings& settings, bool wireless);
    static QString Caption(bool wireless);
    static QStringList FailModeItems();
    bool ShowsRetryBox() const { return failMode == 0; }
    bool ShowsDeleteHtmlBox() const { return failMode == 2; }
    bool ShowsTryBoxes() const { return failMode == 3; }
    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
};

} // namespace shopharvest
