// The seller's rule windows driven offscreen: each shows the settings' values, stores exactly
// what was edited, tells its model's messages and shows its model's examples.
#include "app/rule_windows.h"

#include <memory>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/option_window.h"
#include "app/options_layout.h"
#include "app/scripted_file_chooser.h"
#include "common/fake_frontend.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "rules/rule_random.h"
#include "support/money.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

class RuleWindowsTest : public ::testing::Test
{
protected:
    // Runs before each test; the order matters: the temporary home must exist before the settings
    // file is rooted in it, and the file must exist before the window context takes a reference to
    // it.
    void SetUp() override
    {
        // An ASSERT here ends the test before any window is built if the temporary directory could
        // not be made.
        ASSERT_TRUE(m_home.isValid());
        // The settings file and the file backing its secret store both live under the temporary
        // home, so each test starts from an empty directory of its own.
        m_file = std::make_unique<TSettingsFile>(
            m_home.path(), MakeFileSecretStore(SecretFilePath(m_home.path())));
        // The windows and the registry belong to the main window, here a plain widget.
        m_windows = new TOptionWindows(
            TWindowContext{m_settings, *m_file, m_frontend, m_files, [] { return QString(); }, {}},
            &m_mainWindow);
        // Fills the registry with the rule windows that the tests look up by name; the first test
        // checks that exactly its fourteen names are registered.
        AddRuleWindows(*m_windows);
    }

    // Writes settings as the program's settings file and takes them as the program's settings.
    void Use(const TSettings& settings)
    {
        // An ASSERT inside a void helper only returns from the helper, so a failed save is
        // reported but the calling test goes on.
        ASSERT_TRUE(m_file->Save(settings).Ok());
        // Word lists whose definition has no section are written one by one through SaveList;
        // lists that have a section are not written here.
        for (const TWordListDef& def : AllWordLists()) {
            if (!def.section) {
                ASSERT_TRUE(m_file->SaveList(def.id, settings));
            }
        }
        // m_settings is reread from the file rather than assigned, so the windows start from
        // exactly what a load yields after the round trip.
        m_settings = Stored();
    }

    // The settings as the file holds them now.
    TSettings Stored() const
    {
        // Loads into a default TSettings, so any option the file lacks keeps its default value.
        TSettings stored;
        const TConfigResult<> loaded = m_file->Load(stored);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value; a failed load is reported with its error text.
        EXPECT_TRUE(loaded.Ok()) << loaded.ErrorText().toStdString();
        for (const TWordListDef& def : AllWordLists()) {
            if (!def.section) {
                // Reads back the same sectionless lists that Use wrote, so a comparison with a
                // saved TSettings covers those lists too.
                EXPECT_TRUE(m_file->LoadList(def.id, stored));
            }
        }
        return stored;
    }

    // The window of name with the settings shown, as opening it does.
    TOptionWindow* Window(const QString& name)
    {
        // Fetches from the registry without opening the window; LoadValues is then called by hand,
        // so the widgets show the current settings as they would on opening.
        TOptionWindow* window = m_windows->Window(name);
        EXPECT_NE(window, nullptr) << name.toStdString();
        // On an unknown name the failure is reported and null is returned; callers ASSERT_NE
        // before using the result.
        if (window)
            window->LoadValues();
        return window;
    }

    // Looks up a child widget of the given type by object name, searching all descendants; a
    // missing widget is reported with its name and null is returned.
    template <typename TWidget> static TWidget* Find(QWidget* window, const QString& name)
    {
        auto* widget = window->findChild<TWidget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Saves through the window's button and expects the values accepted and stored.
    void SaveAccepted(QWidget* window)
    {
        // Clearing first means the check passes only if the click produced exactly the one
        // save-done message and nothing else.
        m_frontend.messages.clear();
        // Goes through the window's own save button, unlike the refusal checks, which call Save
        // directly to see its return value.
        Find<QPushButton>(window, u"btnSave"_s)->click();
        EXPECT_EQ(m_frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
    }

    // Declared first and so destroyed last, so the temporary directory outlives the settings file
    // and the windows that use it.
    QTemporaryDir m_home;
    // The program's current settings as the window context sees them; tests expect a successful
    // save to update it.
    TSettings m_settings;
    // Collects every message the windows show, so tests can compare them with the model's texts.
    test::TFakeFrontend m_frontend;
    TScriptedFileChooser m_files;
    // Held by pointer because it can only be built in SetUp, once the temporary home's path is
    // known.
    std::unique_ptr<TSettingsFile> m_file;
    // Declared after m_file, so it and the windows under it are destroyed before the settings file
    // they refer to.
    QWidget m_mainWindow;
    // Not owning: SetUp creates the registry with m_mainWindow as its parent.
    TOptionWindows* m_windows = nullptr;
};

// Checks each registered name for its window's class and caption, and checks that it appears among
// the page's option buttons exactly when its name marks it as one.
TEST_F(RuleWindowsTest, EveryWindowIsRegisteredWithItsClassAndCaption)
{
    // An empty caption means the test only requires some non-empty window title.
    struct TCase
    {
        QString name;
        const char* className;
        QString caption;
    };
    const TCase cases[] = {
        {u"Button7"_s, "shopharvest::TEditPriceFrm", u"修改价格（淘宝助理基本信息页面))"_s},
        {u"PriceBtn"_s, "shopharvest::TEditPriceFrm",
         u"修改销售属性价格（淘宝助理销售属性页面))"_s},
        {u"Button6"_s, "shopharvest::TEditNumFrm", u"修改数量（淘宝助理基本信息页面))"_s},
        {u"NumberBtn"_s, "shopharvest::TEditNumFrm", u"修改销售属性数量（淘宝助理销售属性页面))"_s},
        {u"Button2"_s, "shopharvest::TPriceOptionFrm",
         u"下载宝贝基本价格(一口价/拍卖起拍价) 选项"_s},
        {u"Button3"_s, "shopharvest::TSetDetailFrm", u"自定义字段"_s},
        {u"Button4"_s, "shopharvest::TAddDetailFrm", u"添加新的字段"_s},
        {u"NotDownTitle"_s, "shopharvest::TNotDownTitleFrm", {}},
        {u"DownNick"_s, "shopharvest::TDownNickFrm", {}},
        {u"NotDownNick"_s, "shopharvest::TNotDownNickFrm", {}},
        {u"TitleOrderOption"_s, "shopharvest::TTitleOrderOptionFrm", u"宝贝标题 乱序和缩短功能"_s},
        {u"RenameTitle.ItemTitle"_s, "shopharvest::TRenameTitleFrm", u"宝贝标题 重命名选项"_s},
        {u"RenameTitle.FolderTitle"_s, "shopharvest::TRenameTitleFrm", u"宝贝标题 重命名选项"_s},
        {u"RenameTitle.FolderTitle_Wap"_s, "shopharvest::TRenameTitleFrm",
         u"宝贝标题 重命名选项"_s},
    };
    // Names of the buttons on the options page, used to check which windows the page opens
    // directly.
    QStringList pageButtons;
    for (const TOptionButton& button : OptionButtons())
        pageButtons << button.Name();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TOptionWindow* window = Window(c.name);
        ASSERT_NE(window, nullptr);
        // Qt's metaObject class name includes the namespace, so each expected class name is
        // written fully qualified.
        EXPECT_STREQ(window->metaObject()->className(), c.className);
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(window->windowTitle(), c.caption);
        } else {
            EXPECT_FALSE(window->windowTitle().isEmpty());
        }
        // For example, "PriceBtn" ends with "Btn" and must be a page button, while "DownNick"
        // matches neither pattern and must not be.
        const bool pageButton = c.name.startsWith(u"Button"_s) || c.name.endsWith(u"Btn"_s);
        EXPECT_EQ(pageButtons.contains(c.name), pageButton);
    }
    // Equal counts, together with every case being found, mean the registry holds no window beyond
    // these fourteen.
    EXPECT_EQ(m_windows->Names().size(), std::size(cases));
}

// One value-rule window, the option ids its four combo and edit fields map to, the word list
// behind its filter memo, and an operand its kind accepts.
struct TValueCase
{
    QString name;
    TValueRuleKind kind;
    TOption op;
    TOption rounding;
    TOption operand;
    TOption scope;
    TWordList list;
    QString typed; // an operand the kind accepts
};

// Runs the same show, example, refuse and save steps for each of the four value-rule windows.
TEST_F(RuleWindowsTest, PriceAndQuantityRulesShowSaveAndExplain)
{
    // The typed operands differ by kind: the price kinds take decimals such as "1.255", the
    // quantity kinds take whole numbers.
    const TValueCase cases[] = {
        {u"Button7"_s, TValueRuleKind::Price, TOption::PriceOperate, TOption::PriceOperate1,
         TOption::NormalPrice, TOption::PriceRange, TWordList::PriceFilterList, u"0.7"_s},
        {u"PriceBtn"_s, TValueRuleKind::SkuPrice, TOption::SalePriceOperate,
         TOption::SalePriceOperate1, TOption::SalePrice, TOption::SalePriceRange,
         TWordList::SalePriceFilterList, u"1.255"_s},
        {u"Button6"_s, TValueRuleKind::Quantity, TOption::NumberOperate, TOption::NumberOperate1,
         TOption::NormalNumber, TOption::NumberRange, TWordList::NumberFilterList, u"2"_s},
        {u"NumberBtn"_s, TValueRuleKind::SkuQuantity, TOption::SaleNumberOperate,
         TOption::SaleNumberOperate1, TOption::SaleNumber, TOption::SaleNumberRange,
         TWordList::SaleNumberFilterList, u"3"_s},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Price kinds keep the operand as money and quantity kinds as an integer, which changes
        // both how the preset is written and how the wanted value is built.
        const bool price = c.kind == TValueRuleKind::Price || c.kind == TValueRuleKind::SkuPrice;
        TSettings preset;
        preset.SetInt(c.op, 1);
        preset.SetInt(c.rounding, 2);
        if (price)
            preset.SetMoney(c.operand, *ParseMoney(u"5.5"_s));
        else
            preset.SetInt(c.operand, 5);
        preset.SetList(c.list, {u"id=1"_s});
        // Belongs to another window's section; because wanted is built from before, the check
        // after saving also proves this value was left alone.
        preset.SetInt(TOption::UDAuctionPoint, 35); // another section's value
        Use(preset);
        // Reread from the file, so that later whole-settings comparisons start from round-tripped
        // values.
        const TSettings before = Stored();

        TOptionWindow* window = Window(c.name);
        ASSERT_NE(window, nullptr);
        auto* op = Find<QComboBox>(window, u"OperateCmb"_s);
        auto* operand = Find<QLineEdit>(window, u"NumEdt"_s);
        auto* rounding = Find<QComboBox>(window, u"Operate1Cmb"_s);
        auto* scope = Find<QComboBox>(window, u"RangeCmb"_s);
        auto* memo = Find<QPlainTextEdit>(window, u"FilterListMemo"_s);
        auto* example = Find<QLabel>(window, u"ExampleLbl"_s);
        // Preset operator 1 and rounding 2 appear as those combo indexes; the scope was not
        // preset, so its combo stays at index 0.
        EXPECT_EQ(op->currentIndex(), 1);
        // Ties the combo's items to the model's operator list, checked here at index 5.
        EXPECT_EQ(op->itemText(5), TValueRuleForm::OperatorItems(c.kind).at(5));
        EXPECT_EQ(rounding->currentIndex(), 2);
        EXPECT_EQ(scope->currentIndex(), 0);
        EXPECT_EQ(operand->text(), price ? u"5.5"_s : u"5"_s);
        EXPECT_EQ(memo->toPlainText(), u"id=1"_s);
        // The caption label depends only on whether the kind is a price kind or a quantity kind.
        EXPECT_EQ(Find<QLabel>(window, u"CaptionLbl"_s)->text(),
                  price ? u"新的价格 = 原来的价格"_s : u"新的数量 = 原来的数量"_s);

        // The example follows every change, as the model computes it.
        op->setCurrentIndex(3);
        operand->setText(c.typed);
        rounding->setCurrentIndex(0);
        scope->setCurrentIndex(1);
        memo->setPlainText(u"id=1\nid=2"_s);
        // The expected form starts from empty settings and then takes the same operator, operand,
        // scope and scope lines typed into the window, so its Example on the model's sample must
        // match the label exactly.
        TValueRuleForm expected = TValueRuleForm::Load(TSettings(), c.kind);
        expected.op = 3;
        expected.operand = c.typed;
        expected.scope = 1;
        expected.scopeLines = u"id=1\nid=2"_s;
        const QString shown = expected.Example(TValueRuleForm::ExampleSample(c.kind));
        // A non-empty example rules out both sides agreeing on an empty string.
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(example->text(), u"示例："_s + shown);

        // A negative factor is refused with the model's text; nothing is stored.
        operand->setText(u"-1"_s);
        expected.operand = u"-1"_s;
        m_frontend.messages.clear();
        EXPECT_FALSE(window->Save());
        ASSERT_EQ(m_frontend.messages.size(), 1);
        EXPECT_EQ(m_frontend.messages.first(), expected.Rule().ErrorText());
        EXPECT_TRUE(Stored() == before);

        // Putting the accepted operand back lets the button save go through.
        operand->setText(c.typed);
        SaveAccepted(window);
        // Only the four edited options and the list change from before; the other section's value
        // stays as preset.
        TSettings wanted = before;
        wanted.SetInt(c.op, 3);
        wanted.SetInt(c.rounding, 0);
        wanted.SetInt(c.scope, 1);
        if (price)
            wanted.SetMoney(c.operand, *ParseMoney(c.typed));
        else
            wanted.SetInt(c.operand, c.typed.toInt());
        // The two-line memo is stored as a two-entry list.
        wanted.SetList(c.list, {u"id=1"_s, u"id=2"_s});
        EXPECT_TRUE(Stored() == wanted);
        // The save must reach both the file and the program's in-memory settings.
        EXPECT_TRUE(m_settings == wanted);
    }
}

// The base-price window shows the stored pick between two choices and stores the one chosen.
TEST_F(RuleWindowsTest, BasePriceOptionPicksLowestOrHighest)
{
    TSettings preset;
    preset.SetInt(TOption::SelectSalePriceByBaby, 1);
    Use(preset);
    const TSettings before = Stored();
    TOptionWindow* window = Window(u"Button2"_s);
    auto* pick = Find<QComboBox>(window, u"SelectSalePriceByBabyCmb"_s);
    EXPECT_EQ(pick->currentIndex(), 1);
    EXPECT_EQ(pick->itemText(0), u"最低价"_s);
    // The window's first label, found without a name, must carry the model's question text.
    ASSERT_NE(window->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(window->findChild<QLabel*>()->text(), TPriceOptionForm::Question());
    pick->setCurrentIndex(0);
    SaveAccepted(window);
    TSettings wanted = before;
    wanted.SetInt(TOption::SelectSalePriceByBaby, 0);
    EXPECT_TRUE(Stored() == wanted);
}

// The title filter window keeps its word list and its three matching switches together.
TEST_F(RuleWindowsTest, NotDownTitleKeepsItsListWithItsSwitches)
{
    TSettings preset;
    // An empty entry in the middle survives as a blank line in the memo, as the expected text
    // "二手\n\n仿" shows.
    preset.SetList(TWordList::NotDownTitle, {u"二手"_s, QString(), u"仿"_s});
    // A different list, which must come through the save unchanged.
    preset.SetList(TWordList::DownNick, {u"nick1"_s});
    Use(preset);
    const TSettings before = Stored();

    TOptionWindow* window = Window(u"NotDownTitle"_s);
    auto* memo = Find<QPlainTextEdit>(window, u"NotDownTitleMemo"_s);
    auto* ignoreCase = Find<QCheckBox>(window, u"chk_DXX"_s);
    auto* ignoreWidth = Find<QCheckBox>(window, u"chk_QBJ"_s);
    auto* ignoreSpaces = Find<QCheckBox>(window, u"chk_KG"_s);
    EXPECT_EQ(memo->toPlainText(), u"二手\n\n仿"_s);
    EXPECT_EQ(ignoreCase->text(), u"忽略大小写"_s);
    EXPECT_EQ(ignoreWidth->text(), u"忽略全半角字符"_s);
    EXPECT_EQ(ignoreSpaces->text(), u"忽略空格符"_s);
    // None of the three switches is preset, so these checked states come from the settings'
    // defaults: the case and width switches are on, the spaces switch is off.
    EXPECT_TRUE(ignoreCase->isChecked());
    EXPECT_TRUE(ignoreWidth->isChecked());
    EXPECT_FALSE(ignoreSpaces->isChecked());

    memo->setPlainText(u"二手\nA货"_s);
    ignoreSpaces->setChecked(true);
    ignoreCase->setChecked(false);
    SaveAccepted(window);
    TSettings wanted = before;
    // The new memo's two lines replace the stored list; the blank entry is gone because the memo
    // no longer has it.
    wanted.SetList(TWordList::NotDownTitle, {u"二手"_s, u"A货"_s});
    wanted.SetBool(TOption::NotDownTitle_KG, true);
    wanted.SetBool(TOption::NotDownTitle_DXX, false);
    EXPECT_TRUE(Stored() == wanted);
}

// The two nick windows each edit their own list file only and never the other's.
TEST_F(RuleWindowsTest, NickListsAreReadAndWrittenOnTheirOwn)
{
    struct TCase
    {
        QString name;
        TWordList list;
        TWordList other;
    };
    for (const TCase& c : {TCase{u"DownNick"_s, TWordList::DownNick, TWordList::NotDownNick},
                           TCase{u"NotDownNick"_s, TWordList::NotDownNick, TWordList::DownNick}}) {
        SCOPED_TRACE(c.name.toStdString());
        TSettings preset;
        // Presetting the other list and an unrelated option lets the final comparison show the
        // save touched neither.
        preset.SetList(c.other, {u"other"_s});
        preset.SetInt(TOption::UDFreightFree, 2);
        Use(preset);
        const TSettings before = Stored();

        // The list is read from its file when the window is shown, whoever changed it.
        TSettings changed = before;
        changed.SetList(c.list, {u"shopA"_s, u"shopB"_s});
        ASSERT_TRUE(m_file->SaveList(c.list, changed));
        TOptionWindow* window = Window(c.name);
        // These windows have no switches; the memo is their only editor.
        EXPECT_TRUE(window->findChildren<QCheckBox*>().isEmpty());
        auto* memo = window->findChild<QPlainTextEdit*>();
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->toPlainText(), u"shopA\nshopB"_s);

        memo->setPlainText(u"shopC"_s);
        SaveAccepted(window);
        TSettings wanted = before;
        wanted.SetList(c.list, {u"shopC"_s});
        EXPECT_TRUE(Stored() == wanted);
        // Checks the raw file: the single entry is written as one line ending in CRLF.
        QFile file(m_file->WordListPath(c.list));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("shopC\r\n"));
    }
}

// The three rename windows share one class, and each edits the table that its name selects.
TEST_F(RuleWindowsTest, TitleTablesEditTheTableOfTheirName)
{
    const std::pair<QString, TPairList> cases[] = {
        {u"RenameTitle.ItemTitle"_s, TPairList::ItemTitle},
        {u"RenameTitle.FolderTitle"_s, TPairList::FolderTitle},
        {u"RenameTitle.FolderTitle_Wap"_s, TPairList::FolderTitleWireless},
    };
    for (const auto& [name, table] : cases) {
        SCOPED_TRACE(name.toStdString());
        // The table's definition gives the option and list ids that this case's window must read
        // and write.
        const TPairListDef& def = PairListDef(table);
        TSettings preset;
        preset.SetBool(def.enabled, true);
        preset.SetBool(def.ignoreWidth, false);
        preset.SetList(def.findList, {u"包邮"_s, u"正品"_s});
        preset.SetList(def.replaceList, {u"特价"_s});
        Use(preset);
        const TSettings before = Stored();

        TOptionWindow* window = Window(name);
        auto* enabled = Find<QCheckBox>(window, u"chk_CharReplace"_s);
        auto* find = Find<QPlainTextEdit>(window, u"FindListMemo"_s);
        auto* replace = Find<QPlainTextEdit>(window, u"ReplaceListMemo"_s);
        auto* ignoreWidth = Find<QCheckBox>(window, u"chk_QBJ"_s);
        EXPECT_EQ(enabled->text(), u"开启字符替换(删除)功能"_s);
        EXPECT_TRUE(enabled->isChecked());
        EXPECT_EQ(find->toPlainText(), u"包邮\n正品"_s);
        EXPECT_EQ(replace->toPlainText(), u"特价"_s);
        EXPECT_FALSE(ignoreWidth->isChecked());
        // Not preset, so its checked state comes from the default settings.
        EXPECT_TRUE(Find<QCheckBox>(window, u"chk_DXX"_s)->isChecked());
        EXPECT_EQ(Find<QCheckBox>(window, u"chk_KG"_s)->text(), u"空格符"_s);

        enabled->setChecked(false);
        // Turning the feature off disables the container holding the find memo.
        EXPECT_FALSE(find->parentWidget()->isEnabled());
        replace->setPlainText(u"特价\n新品"_s);
        ignoreWidth->setChecked(true);
        SaveAccepted(window);
        // The find list is not edited, so it stays as preset.
        TSettings wanted = before;
        wanted.SetBool(def.enabled, false);
        wanted.SetBool(def.ignoreWidth, true);
        wanted.SetList(def.replaceList, {u"特价"_s, u"新品"_s});
        EXPECT_TRUE(Stored() == wanted);
    }
}

// The title order window shows the model's example title for its current options and updates it as
// they change.
TEST_F(RuleWindowsTest, TitleOrderShowsTheExampleTitleAsTheOptionsLeaveIt)
{
    TSettings preset;
    preset.SetBool(TOption::TitleCutDown, true);
    // Stored value 1 selects the combo's second item, checked below by its text.
    preset.SetInt(TOption::TitleCutDownSel2, 1);
    preset.SetInt(TOption::TitleCutDownNum21, 3);
    preset.SetInt(TOption::TitleCutDownNum22, 5);
    Use(preset);
    const TSettings before = Stored();

    TOptionWindow* window = Window(u"TitleOrderOption"_s);
    auto* shuffle = Find<QCheckBox>(window, u"chk_TitleOutOrder"_s);
    auto* cutDown = Find<QCheckBox>(window, u"chk_TitleCutDown"_s);
    auto* level = Find<QSpinBox>(window, u"TitleOutOrderLevelEdt"_s);
    auto* from2 = Find<QComboBox>(window, u"TitleCutDownSel2Cmb"_s);
    auto* example = Find<QPlainTextEdit>(window, u"ExampleMemo"_s);
    EXPECT_EQ(shuffle->text(), u"标题乱序，请选择乱序级别"_s);
    EXPECT_EQ(cutDown->text(), u"缩短标题，仅保留 从"_s);
    EXPECT_FALSE(shuffle->isChecked());
    EXPECT_TRUE(cutDown->isChecked());
    // The level spin box is only enabled while shuffling is switched on.
    EXPECT_FALSE(level->isEnabled());
    EXPECT_EQ(from2->currentText(), u"右边算起"_s);
    EXPECT_EQ(Find<QSpinBox>(window, u"TitleCutDownNum21Edt"_s)->value(), 3);

    // A fresh generator with the same seed on every call makes the model's example repeatable, so
    // it matches the window's only if the window uses that seed too.
    const auto modelExample = [](const TSettings& settings) {
        TSeededRandom random(kTitleExampleSeed);
        return TTitleOrderForm::Load(settings).Example(TTitleOrderForm::ExampleTitle(), random);
    };
    EXPECT_EQ(example->toPlainText(), modelExample(before));
    // With cutting down on, the example must differ from the untouched sample title.
    EXPECT_NE(example->toPlainText(), TTitleOrderForm::ExampleTitle());

    shuffle->setChecked(true);
    level->setValue(3);
    TSettings wanted = before;
    wanted.SetBool(TOption::TitleOutOrder, true);
    wanted.SetInt(TOption::TitleOutOrderLevel, 3);
    // The example follows the checkbox and level at once, without a save.
    EXPECT_EQ(example->toPlainText(), modelExample(wanted));

    SaveAccepted(window);
    EXPECT_TRUE(Stored() == wanted);
}

// The custom fields window shows each range row with its operators and hidden parts, the shipping
// and place fields, and stores the edited values.
TEST_F(RuleWindowsTest, CustomFieldsShowTheirRangesAndOverrides)
{
    TSettings preset;
    preset.SetInt(TOption::Baby_op1, 1);
    preset.SetMoney(TOption::Baby_num1, *ParseMoney(u"10"_s));
    preset.SetInt(TOption::Baby_join, 1);
    preset.SetInt(TOption::Baby_op2, 1);
    preset.SetMoney(TOption::Baby_num2, *ParseMoney(u"20"_s));
    preset.SetInt(TOption::listtime_op1, 3);
    preset.SetDate(TOption::listtime_Date1, QDate(2024, 5, 6));
    preset.SetTime(TOption::listtime_Time1, QTime(8, 30, 0));
    preset.SetInt(TOption::ShipCost, 1);
    preset.SetText(TOption::UDProvince, u"浙江"_s);
    preset.SetText(TOption::UDCity, u"宁波"_s);
    preset.SetInt(TOption::UDAuctionPoint, 15);
    // Belongs to another section; the final per-option comparison checks it is kept.
    preset.SetInt(TOption::WangWang_Add, 1); // another section's value
    Use(preset);
    const TSettings before = Stored();

    TOptionWindow* window = Window(u"Button3"_s);
    auto* priceOp1 = Find<QComboBox>(window, u"Baby_op1"_s);
    auto* priceJoin = Find<QComboBox>(window, u"Baby_join"_s);
    auto* priceOp2 = Find<QComboBox>(window, u"Baby_op2"_s);
    auto* priceSecond = Find<QLineEdit>(window, u"Baby_num2"_s);
    EXPECT_EQ(priceOp1->currentText(), u">"_s);
    EXPECT_EQ(ParseMoney(Find<QLineEdit>(window, u"Baby_num1"_s)->text()), ParseMoney(u"10"_s));
    EXPECT_EQ(priceJoin->currentText(), u"并且"_s);
    EXPECT_EQ(priceOp2->currentText(), u"<="_s);
    // With a join chosen, the second value is shown.
    EXPECT_FALSE(priceSecond->isHidden());
    auto* listOp1 = Find<QComboBox>(window, u"listtime_op1"_s);
    EXPECT_EQ(listOp1->currentText(), u"<"_s);
    EXPECT_EQ(Find<QDateTimeEdit>(window, u"listtime_DateTime1"_s)->dateTime(),
              QDateTime(QDate(2024, 5, 6), QTime(8, 30, 0)));
    // The listing time row has no join set, so its second operator is hidden; the sold-out row's
    // join is hidden too.
    EXPECT_TRUE(Find<QComboBox>(window, u"listtime_op2"_s)->isHidden());
    EXPECT_TRUE(Find<QComboBox>(window, u"SellOut_join"_s)->isHidden());
    EXPECT_EQ(Find<QComboBox>(window, u"ShipCost"_s)->currentText(), u"卖家承担"_s);
    EXPECT_FALSE(Find<QLineEdit>(window, u"PostalCost"_s)->isEnabled());
    EXPECT_EQ(Find<QComboBox>(window, u"UDCity"_s)->currentText(), u"宁波"_s);
    EXPECT_EQ(Find<QSpinBox>(window, u"UDAuctionPoint"_s)->value(), 15);
    EXPECT_EQ(Find<QComboBox>(window, u"cbbPrice"_s)->itemText(7), u"无"_s);

    // The second operator looks the other way from the first; the join decides the rest.
    for (int op1 = 0; op1 <= 4; ++op1) {
        priceOp1->setCurrentIndex(op1);
        QStringList offered;
        for (int i = 0; i < priceOp2->count(); ++i)
            offered << priceOp2->itemText(i);
        EXPECT_EQ(offered, TRangeForm::SecondOperatorChoices(op1)) << op1;
        EXPECT_EQ(priceJoin->isHidden(), op1 == 0) << op1;
    }
    // Choosing the first join item hides both the second operator and the second value.
    priceJoin->setCurrentIndex(0);
    EXPECT_TRUE(priceSecond->isHidden());
    EXPECT_TRUE(priceOp2->isHidden());

    // A province fills the city choice with its own cities.
    auto* province = Find<QComboBox>(window, u"UDProvince"_s);
    auto* city = Find<QComboBox>(window, u"UDCity"_s);
    // Setting the province's text refills the city combo with the model's city list for that
    // province.
    province->setCurrentText(u"广东"_s);
    QStringList cities;
    for (int i = 0; i < city->count(); ++i)
        cities << city->itemText(i);
    EXPECT_EQ(cities, TCustomFieldsForm::Cities(u"广东"_s));
    city->setCurrentText(u"深圳"_s);

    // A number the row cannot read is told with the model's text; nothing is stored.
    priceOp1->setCurrentIndex(3);
    auto* priceFirst = Find<QLineEdit>(window, u"Baby_num1"_s);
    priceFirst->setText(u"abc"_s);
    m_frontend.messages.clear();
    EXPECT_FALSE(window->Save());
    TRangeRowForm bad;
    bad.filter = TItemFilter::Price;
    bad.op1 = 3;
    bad.first = u"abc"_s;
    TSettings scratch;
    EXPECT_EQ(m_frontend.messages, QStringList{bad.Save(scratch).ErrorText()});
    EXPECT_TRUE(Stored() == before);

    priceFirst->setText(u"99.5"_s);
    Find<QComboBox>(window, u"ShipCost"_s)->setCurrentIndex(2);
    auto* postal = Find<QLineEdit>(window, u"PostalCost"_s);
    // ShipCost 2 enables the postal cost edit.
    EXPECT_TRUE(postal->isEnabled());
    postal->setText(u"6"_s);
    Find<QComboBox>(window, u"UDFreightFree"_s)->setCurrentIndex(1);
    Find<QComboBox>(window, u"UDOuterid"_s)->setCurrentIndex(4);
    SaveAccepted(window);

    TSettings wanted = before;
    wanted.SetInt(TOption::Baby_op1, 3);
    wanted.SetMoney(TOption::Baby_num1, *ParseMoney(u"99.5"_s));
    // The cleared join is stored as zero, together with operator zero and an empty second amount.
    wanted.SetInt(TOption::Baby_join, 0);
    wanted.SetInt(TOption::Baby_op2, 0);
    wanted.SetMoney(TOption::Baby_num2, TMoney());
    wanted.SetInt(TOption::ShipCost, 2);
    wanted.SetMoney(TOption::PostalCost, *ParseMoney(u"6"_s));
    wanted.SetInt(TOption::UDFreightFree, 1);
    wanted.SetInt(TOption::UDOuterid, 4);
    wanted.SetText(TOption::UDProvince, u"广东"_s);
    wanted.SetText(TOption::UDCity, u"深圳"_s);
    // The save must also write the approval date and time, taken from the approvestatus values
    // held before.
    wanted.SetDate(TOption::UDapproveDate, before.Date(TOption::approvestatus_Date));
    wanted.SetTime(TOption::UDapproveTime, before.Time(TOption::approvestatus_Time));
    const TSettings stored = Stored();
    // Each option is compared by its formatted value, so a mismatch names the key it occurs in.
    for (const TOptionDef& def : AllOptions()) {
        EXPECT_EQ(stored.FormatValue(def.id), wanted.FormatValue(def.id))
            << def.Key().toString().toStdString();
    }
}

// A place the lists do not name is shown as it is stored and kept by a save.
TEST_F(RuleWindowsTest, CustomFieldsKeepAPlaceTheListsDoNotName)
{
    TSettings preset;
    preset.SetText(TOption::UDProvince, u"海外"_s);
    preset.SetText(TOption::UDCity, u"悉尼"_s);
    Use(preset);

    TOptionWindow* window = Window(u"Button3"_s);
    EXPECT_EQ(Find<QComboBox>(window, u"UDProvince"_s)->currentText(), u"海外"_s);
    EXPECT_EQ(Find<QComboBox>(window, u"UDCity"_s)->currentText(), u"悉尼"_s);
    SaveAccepted(window);
    EXPECT_EQ(Stored().Text(TOption::UDProvince), u"海外"_s);
    EXPECT_EQ(Stored().Text(TOption::UDCity), u"悉尼"_s);
}

// Each linked button on the custom fields window opens its window, and the test then closes it.
TEST_F(RuleWindowsTest, CustomFieldsOpenTheTitleAndNickWindows)
{
    Use(TSettings());
    TOptionWindow* window = Window(u"Button3"_s);
    const std::pair<QString, QString> buttons[] = {
        {u"NotDownTitleBtn"_s, u"NotDownTitle"_s},
        {u"RenameTitleBtn"_s, u"RenameTitle.ItemTitle"_s},
        {u"TitleOrderBtn"_s, u"TitleOrderOption"_s},
        {u"DownNickBtn"_s, u"DownNick"_s},
        {u"NotDownNickBtn"_s, u"NotDownNick"_s},
    };
    for (const auto& [button, name] : buttons) {
        SCOPED_TRACE(name.toStdString());
        Find<QPushButton>(window, button)->click();
        // Taken straight from the registry rather than through Window, so the values the click
        // loaded are not reloaded.
        TOptionWindow* opened = m_windows->Window(name);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->isVisible());
        // Closing each window before the next click leaves only one open at a time.
        opened->reject();
    }
    EXPECT_EQ(Find<QPushButton>(window, u"RenameTitleBtn"_s)->text(), u"关键词删除"_s);
    EXPECT_EQ(Find<QPushButton>(window, u"NotDownTitleBtn"_s)->text(), u"跳过含关键词"_s);
    EXPECT_EQ(Find<QPushButton>(window, u"TitleOrderBtn"_s)->text(), u"乱序和缩短"_s);
}

// The added columns window shows the stored choices and saves the edited ones.
TEST_F(RuleWindowsTest, AddedColumnsShowAndSaveTheirChoices)
{
    TSettings preset;
    preset.SetInt(TOption::BabyLink_Add, 2);
    // Belongs to another section; wanted derived from before checks it survives the save.
    preset.SetInt(TOption::ShipCost, 3); // another section's value
    Use(preset);
    const TSettings before = Stored();
    TOptionWindow* window = Window(u"Button4"_s);
    auto* link = Find<QComboBox>(window, u"BabyLink_Add"_s);
    // Stored value 2 is shown as the combo's text at that index.
    EXPECT_EQ(link->currentText(), u"跳转后链接"_s);
    link->setCurrentIndex(1);
    Find<QComboBox>(window, u"SellOut_Add"_s)->setCurrentIndex(1);
    SaveAccepted(window);
    TSettings wanted = before;
    wanted.SetInt(TOption::BabyLink_Add, 1);
    wanted.SetInt(TOption::SellOut_Add, 1);
    EXPECT_TRUE(Stored() == wanted);
}

} // namespace
} // namespace shopharvest
