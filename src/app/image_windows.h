#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QStringView>

#include "app/option_window.h"
#include "imaging/image_naming.h"
#include "imaging/image_naming_form.h"
#include "imaging/image_option_forms.h"
#include "items/property_option_forms.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QSpinBox;

namespace shopharvest {

class TRandomSource;

// The windows of the sale-property images, opened from the sale-property window only.
inline constexpr QStringView kSaleImageFailWindow = u"SaleImageFail";
inline constexpr QStringView kSaleNamingWindow = u"SaleRenameTbi";

// Registers the main-image, image naming, sale-property and property windows: under the names
// of the options-page buttons that open them, and the two sale-property image windows under
// kSaleImageFailWindow and kSaleNamingWindow.
void AddImageWindows(TOptionWindows& windows);

// The size ladder, failure and quality of the main images (LOGOIMAGEFAI) or of the
// sale-property images (SALEIMAGEFAI).
class TLogoImageFailFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    TLogoImageFailFrm(const TWindowContext& context, TImagePass pass, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TLogoImageFailForm Form() const;
    void ShowCustomRungCaption();

    TImagePass m_pass;
    std::array<QCheckBox*, kSizeRungCount> m_rungBoxes{};
    std::array<QSpinBox*, kSizeRungCount> m_retryBoxes{};
    QSpinBox* m_customWidth;
    QSpinBox* m_customHeight;
    QComboBox* m_fail;
    QComboBox* m_qualitySelect;
    QSpinBox* m_quality;
};

// The order of the main images (LOGOORDEROPTION).
class TLogoOrderOptionFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    // random: the draws of "随机"; a source seeded at random when none is given.
    TLogoOrderOptionFrm(const TWindowContext& context, TRandomSource* random = nullptr,
                        QWidget* parent = nullptr);
    ~TLogoOrderOptionFrm() override;

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TLogoOrderForm Form() const;
    void ShowBoxes(const TLogoOrderForm& form);

    std::unique_ptr<TRandomSource> m_ownRandom;
    TRandomSource* m_random;
    QButtonGroup* m_order;
    std::array<QComboBox*, 6> m_boxes{};
};

// The naming window of one image rule set: the mode, the suffix of several images of an item,
// the character replacement, and the names the first three images would get.
class TImageNamingWindow : public TOptionWindow
{
    Q_OBJECT

public:
    TImageNamingWindow(const TWindowContext& context, TImageRuleSet set, QWidget* parent);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TImageNamingForm Form() const;
    void ShowExample();
    void EnableReplacement();

    TImageRuleSet m_set;
    QComboBox* m_mode;
    QCheckBox* m_firstKeepsName;
    QButtonGroup* m_suffixKind;
    QButtonGroup* m_position;
    QComboBox* m_width;
    QPlainTextEdit* m_example;
    QCheckBox* m_replace;
    QGroupBox* m_ignore;
    QCheckBox* m_ignoreCase;
    QCheckBox* m_ignoreWidth;
    QCheckBox* m_ignoreSpaces;
    TListMemo* m_findList;
    TListMemo* m_replaceList;
};

// The naming window of the main images or of the sale-property images (RENAMETBI).
class TRenameTbiFrm final : public TImageNamingWindow
{
    Q_OBJECT

public:
    TRenameTbiFrm(const TWindowContext& context, TImagePass pass, QWidget* parent = nullptr);
};

// The naming window of the description images (RENAMEIMAGE) or of the wireless description
// images (RENAMEIMAGE_Wap).
class TRenameImageFrm final : public TImageNamingWindow
{
    Q_OBJECT

public:
    TRenameImageFrm(const TWindowContext& context, bool wireless, QWidget* parent = nullptr);
};

// The sale-property window (SaleOption and the alias list); it opens the windows of the
// sale-property images.
class TSaleOptionFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    TSaleOptionFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TSaleOptionForm Form() const;
    void EnableFollowers();

    QComboBox* m_imageMode;
    QComboBox* m_barcode;
    QComboBox* m_salePrice;
    QCheckBox* m_dropNoStock;
    QComboBox* m_aliasSelect;
    TListMemo* m_aliasList;
    QCheckBox* m_keepSale;
    QSpinBox* m_keepSaleCount;
    QCheckBox* m_keepColours;
    QSpinBox* m_keepColourCount;
};

// The item-property window (PropOption).
class TPropOptionFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    TPropOptionFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    QButtonGroup* m_userInput;
};

// The sources and download time of the property files (PropFileOption) or of the
// sale-property files (PropFile2Option).
class TPropFileOptionFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    TPropFileOptionFrm(const TWindowContext& context, TPropertyFileKind kind,
                       QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    struct TSourceRow
    {
        int source;
        QCheckBox* enabled;
        QSpinBox* retries;
    };

    TPropertyFileKind m_kind;
    std::vector<TSourceRow> m_rows; // the sources the window shows
    QCheckBox* m_updateBeforeDown;
    QButtonGroup* m_force;
};

} // namespace shopharvest
