#pragma once

#include <QString>
#include <QStringView>

#include "app/option_window.h"
#include "imaging/desc_option_forms.h"
#include "imaging/image_option_forms.h"
#include "jobs/save_image_form.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace shopharvest {

// The relay window, opened from the description options when the relay box needs it.
inline constexpr QStringView kImageJumpWindow = u"ImageJumpOption";

// The windows of the description images and of the description's clean-up: download and
// removal ranges, other options, failed downloads, save location, replacement address, the
// description options and the relay page. Each wireless twin is the same class in its
// wireless mode, registered under the "_Wap" button name ("btn1" for the removal window).
void AddDescWindows(TOptionWindows& windows);

// The controls of a range window (TImageRangeForm): keyword, image-space and link modes, the
// types and references concerned, the number range and the keyword memo.
class TImageRangeFrm : public TOptionWindow
{
public:
    TImageRangeFrm(const TWindowContext& context, TImageRangeWindow window, bool wireless,
                   QWidget* parent);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    // The controls into m_form, and m_form into the controls.
    void ReadForm();
    void ShowForm();
    void EditNumber(bool begin);

    TImageRangeForm m_form;
    QCheckBox* m_byRules = nullptr;
    QCheckBox* m_byNumber = nullptr;
    QComboBox* m_keywordMode;
    QComboBox* m_imageSpaceMode;
    QComboBox* m_linkMode;
    QCheckBox* m_jpg;
    QCheckBox* m_gif;
    QCheckBox* m_bmp;
    QCheckBox* m_png;
    QCheckBox* m_jpeg;
    QCheckBox* m_none;
    QCheckBox* m_src;
    QCheckBox* m_background;
    QComboBox* m_beginSide;
    QSpinBox* m_beginNumber;
    QComboBox* m_endSide;
    QSpinBox* m_endNumber;
    TListMemo* m_keywords;
};

// Which description images are downloaded ("下载范围").
class TDownImageFrm final : public TImageRangeFrm
{
public:
    TDownImageFrm(const TWindowContext& context, bool wireless, QWidget* parent = nullptr);
};

// Which description images are removed before the download ("删除图片").
class TDeleteImageFrm final : public TImageRangeFrm
{
public:
    TDeleteImageFrm(const TWindowContext& context, bool wireless, QWidget* parent = nullptr);
};

// Storing and fitting the description images ("其它选项").
class TDescImageOptionFrm final : public TOptionWindow
{
public:
    TDescImageOptionFrm(const TWindowContext& context, bool wireless, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    void ReadForm();
    void ShowForm();

    TDescImageOptionForm m_form;
    QCheckBox* m_noRepeat;
    QCheckBox* m_repairSuffix;
    QCheckBox* m_guard;
    QCheckBox* m_copyMain;
    QComboBox* m_copyMainRange;
    QCheckBox* m_copySale;
    QComboBox* m_copySaleRange;
    QCheckBox* m_fitSize;
    QSpinBox* m_minWidth;
    QSpinBox* m_maxWidth;
    QSpinBox* m_minHeight;
    QSpinBox* m_maxHeight;
    QCheckBox* m_deleteWidthHeight;
    QCheckBox* m_deleteOutOfRange;
    QCheckBox* m_setQuality;
    QComboBox* m_qualitySelect;
    QSpinBox* m_quality;
    QCheckBox* m_checkRatio;
    QDoubleSpinBox* m_ratio;
};

// What happens to a description image that cannot be downloaded ("下载失败选项").
class TDescImageFailFrm final : public TOptionWindow
{
public:
    TDescImageFailFrm(const TWindowContext& context, bool wireless, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    void ReadForm();
    void ShowForm();

    TDescImageFailForm m_form;
    QComboBox* m_failMode;
    QWidget* m_retryRow;
    QSpinBox* m_retryTimes;
    QCheckBox* m_deleteHtml;
    QWidget* m_tryRow;
    QSpinBox* m_tryRetryTimes;
    QCheckBox* m_tryDeleteHtml;
};

// Where the description images are stored ("保存选项").
class TSaveImageFrm final : public TOptionWindow
{
public:
    TSaveImageFrm(const TWindowContext& context, bool wireless, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    void ReadForm();
    void ShowForm();
    void LeavePath();
    void Browse();

    TSaveImageForm m_form;
    QLineEdit* m_path;
    QCheckBox* m_followsSaveFile;
    QComboBox* m_folderChoice;
    QLabel* m_folderHint;
    QLineEdit* m_folderName;
    QComboBox* m_subfolder;
    QLabel* m_subfolderHint;
    QPushButton* m_renameTitle;
    QLineEdit* m_pathLine;
    bool m_leavingPath = false;
};

// The address a description links its stored images by ("替换...链接选项").
class TReplaceOptionFrm final : public TOptionWindow
{
public:
    TReplaceOptionFrm(const TWindowContext& context, bool wireless, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    void ReadForm();
    void ShowForm();

    TReplaceOptionForm m_form;
    QComboBox* m_type;
    QLineEdit* m_address;
    QLineEdit* m_source;
    QLineEdit* m_replaced;
    QLineEdit* m_storedPath;
};

// The relay page the description's marketplace images are sent through.
class TImageJumpOptionFrm final : public TOptionWindow
{
public:
    explicit TImageJumpOptionFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    void ReadForm();
    void ShowExample();

    TImageJumpForm m_form;
    QCheckBox* m_useMakerPage;
    QLineEdit* m_site;
    QLineEdit* m_file;
    QLabel* m_example;
};

// What the description's clean-up removes and rewrites ("宝贝描述其它选项设置").
class TDescOptionFrm final : public TOptionWindow
{
public:
    explicit TDescOptionFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    void ReadForm();
    void ShowForm();
    void RelayBoxClicked(bool on);

    TDescOptionForm m_form;
    QCheckBox* m_deleteTables;
    QCheckBox* m_deleteJumpLinks;
    QCheckBox* m_deleteFlash;
    QCheckBox* m_deleteWangLinks;
    QCheckBox* m_customArea;
    QCheckBox* m_relayImages;
    QCheckBox* m_replaceOldCdn;
    QCheckBox* m_changeWidth;
    QSpinBox* m_widthSource;
    QSpinBox* m_widthDest;
};

} // namespace shopharvest
