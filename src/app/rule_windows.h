#pragma once

#include <cstdint>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "app/option_window.h"
#include "config/word_lists.h"
#include "rules/custom_fields_form.h"
#include "rules/rule_models.h"
#include "rules/value_rules.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace shopharvest {

// The names the seller's rule windows are registered under besides the options page's
// buttons: the windows opened from the custom-fields window and the folder-title tables,
// which the description images' save window opens.
inline constexpr QStringView kNotDownTitleWindow = u"NotDownTitle";
inline constexpr QStringView kRenameItemTitleWindow = u"RenameTitle.ItemTitle";
inline constexpr QStringView kRenameFolderTitleWindow = u"RenameTitle.FolderTitle";
inline constexpr QStringView kRenameFolderTitleWapWindow = u"RenameTitle.FolderTitle_Wap";
inline constexpr QStringView kTitleOrderWindow = u"TitleOrderOption";
inline constexpr QStringView kDownNickWindow = u"DownNick";
inline constexpr QStringView kNotDownNickWindow = u"NotDownNick";

// The seed the title example is drawn with each time it is shown, so that the same options
// show the same example.
inline constexpr std::uint64_t kTitleExampleSeed = 20240506;

// Registers the price and quantity rules, the base-price option, the custom fields, the added
// columns and the title and nick windows.
void AddRuleWindows(TOptionWindows& windows);

// A price or quantity rule: "新的价格 = 原来的价格" with its operator, operand, rounding, scope
// and filter list, and a line showing what the rule makes of a sample value.
class TValueRuleWindow : public TOptionWindow
{
    Q_OBJECT

public:
    TValueRuleWindow(const TWindowContext& context, TValueRuleKind kind, QWidget* parent);

    TValueRuleKind Kind() const { return m_kind; }

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TValueRuleForm Form() const;
    void ShowExample();

    TValueRuleKind m_kind;
    QComboBox* m_operator;
    QLineEdit* m_operand;
    QComboBox* m_rounding;
    QComboBox* m_scope;
    TListMemo* m_filter;
    QLabel* m_example;
};

// The base price and the SKU price rule.
class TEditPriceFrm final : public TValueRuleWindow
{
    Q_OBJECT

public:
    TEditPriceFrm(const TWindowContext& context, bool skuPrice, QWidget* parent = nullptr);
};

// The base quantity and the SKU quantity rule.
class TEditNumFrm final : public TValueRuleWindow
{
    Q_OBJECT

public:
    TEditNumFrm(const TWindowContext& context, bool skuQuantity, QWidget* parent = nullptr);
};

// Which SKU price becomes the base price of an item with sale properties.
class TPriceOptionFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    explicit TPriceOptionFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    QComboBox* m_pick;
};

// A word list in a memo, with the list's switches when it has any.
class TWordListWindow : public TOptionWindow
{
    Q_OBJECT

public:
    TWordListWindow(const TWindowContext& context, TWordList list, QWidget* parent);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TWordList m_list;
    TListMemo* m_memo;
    std::vector<QCheckBox*> m_switches; // case, width, spaces; none for the nick lists
};

// The title keywords that skip an item, with "忽略大小写", "忽略全半角字符", "忽略空格符".
class TNotDownTitleFrm final : public TWordListWindow
{
    Q_OBJECT

public:
    explicit TNotDownTitleFrm(const TWindowContext& context, QWidget* parent = nullptr);
};

// The seller nicks whose items alone are downloaded.
class TDownNickFrm final : public TWordListWindow
{
    Q_OBJECT

public:
    explicit TDownNickFrm(const TWindowContext& context, QWidget* parent = nullptr);
};

// The seller nicks whose items are skipped.
class TNotDownNickFrm final : public TWordListWindow
{
    Q_OBJECT

public:
    explicit TNotDownNickFrm(const TWindowContext& context, QWidget* parent = nullptr);
};

// A title replacement table: of the item title, or of the title that names the description
// images' folders (or the wireless ones').
class TRenameTitleFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    TRenameTitleFrm(const TWindowContext& context, TPairList table, QWidget* parent = nullptr);

    TPairList Table() const { return m_table; }

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TPairList m_table;
    QCheckBox* m_enabled;
    TListMemo* m_find;
    TListMemo* m_replace;
    QCheckBox* m_ignoreCase;
    QCheckBox* m_ignoreWidth;
    QCheckBox* m_ignoreSpaces;
};

// The title's shuffle and cut-down, with the example title as the options leave it.
class TTitleOrderOptionFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    explicit TTitleOrderOptionFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TTitleOrderForm Form() const;
    void ShowExample();

    QCheckBox* m_shuffle;
    QSpinBox* m_level;
    QCheckBox* m_cutDown;
    QComboBox* m_from1;
    QSpinBox* m_first1;
    QSpinBox* m_second1;
    QComboBox* m_from2;
    QSpinBox* m_first2;
    QSpinBox* m_second2;
    QPlainTextEdit* m_example;
};

// The item filters and the fields set to fixed values ("自定义字段").
class TSetDetailFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    explicit TSetDetailFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    struct TRangeRow
    {
        TItemFilter filter;
        QComboBox* op1;
        QComboBox* join;
        QComboBox* op2;
        QLineEdit* first = nullptr; // number rows
        QLineEdit* second = nullptr;
        QDateTimeEdit* firstTime = nullptr; // time rows
        QDateTimeEdit* secondTime = nullptr;
    };

    QWidget* MakeFilterGroup();
    QWidget* MakeOverrideGroup();
    void FollowRange(TRangeRow& row);
    void FillCities(const QString& province);
    void FollowChoices();
    TCustomFieldsForm Form() const;

    TCustomFieldsForm m_shown; // what the window showed, for choices it cannot show
    std::vector<TRangeRow> m_ranges;
    QComboBox* m_freightFree = nullptr;
    std::vector<std::pair<TOption, QComboBox*>> m_choices;
    QComboBox* m_province = nullptr;
    QComboBox* m_city = nullptr;
    QLineEdit* m_postalCost = nullptr;
    QLineEdit* m_expressCost = nullptr;
    QLineEdit* m_emsCost = nullptr;
    QDateTimeEdit* m_approveTime = nullptr;
    QLineEdit* m_babyNumber = nullptr;
    QLineEdit* m_saleNumber = nullptr;
    QSpinBox* m_auctionPoint = nullptr;
};

// The columns added at the end of each row ("添加新的字段").
class TAddDetailFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    explicit TAddDetailFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    std::vector<std::pair<TOption, QComboBox*>> m_choices;
};

} // namespace shopharvest
