// The main-image, image naming, sale-property and property windows, driven through the registry
// as the options page opens them: each shows the stored values, saves exactly what was edited
// (the file's other values unchanged), and shows what its core model gives (items, examples).
#include "app/image_windows.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/option_window_list.h"
#include "app/options_layout.h"
#include "app/scripted_file_chooser.h"
#include "common/changed_options.h"
#include "common/fake_frontend.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "rules/scripted_random.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

// Fixture with a settings file in a temporary folder and a window registry built over it. Each
// test stores values, opens a window by its button name, edits widgets as a user would, and checks
// what the file and the program's settings hold afterwards.
class ImageWindowsTest : public ::testing::Test
{
protected:
    // Members are built in declaration order. The folder comes before settingsFile, so its path
    // exists when the file is made. Settings, frontend, chooser and owner come before windows,
    // whose context is built from them.
    ImageWindowsTest()
        : settingsFile(folder.path(), MakeFileSecretStore(folder.filePath(u"secrets.json"_s))),
          windows(
              TWindowContext{
                  settings, settingsFile, frontend, chooser, [] { return QString(); }, {}},
              &owner)
    {
        // Registers the option windows, so Open can find them by name before any test runs.
        AddOptionWindows(windows);
    }

    // Writes values as the settings file and reads it back as the program's settings, which
    // are returned (times the file keeps to the second).
    TSettings Store(const TSettings& values)
    {
        // EXPECT rather than ASSERT lets the test go on, so the later checks show what else went
        // wrong. Rereading means comparisons see values as the file keeps them.
        EXPECT_TRUE(settingsFile.Save(values).Ok());
        settings = Reread();
        return settings;
    }

    // Returns the registry's window for the name. A failed open is reported with the name, and the
    // returned pointer may then be null, which the first test asserts on.
    TOptionWindow* Open(const QString& name)
    {
        EXPECT_TRUE(windows.Open(name)) << name.toStdString();
        return windows.Window(name);
    }

    template <typename T> T* Child(QWidget* window, const QString& name)
    {
        // findChild searches all descendants by object name. A missing widget is reported with the
        // name that was asked for.
        T* child = window->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }

    // Clicks the window's own save button, so the window's full save path runs, including its
    // checks and its messages.
    void Save(QWidget* window) { Child<QPushButton>(window, u"btnSave"_s)->click(); }

    TSettings Reread()
    {
        // A fresh object, so nothing from the fixture's settings can leak into what the file is
        // shown to hold.
        TSettings reread;
        EXPECT_TRUE(settingsFile.Load(reread).Ok());
        return reread;
    }

    // The save told its success, closed the window and left the file and the program's
    // settings equal to expected.
    void ExpectSaved(QWidget* window, const TSettings& expected)
    {
        // The message list must hold exactly the one done text. Tests that save more than once
        // clear frontend.messages before each save.
        EXPECT_EQ(frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
        EXPECT_FALSE(window->isVisible());
        const TSettings reread = Reread();
        // ChangedOptions lists the options that differ. Empty lists against both the file and the
        // in-memory settings show the window updated both.
        EXPECT_EQ(ChangedOptions(expected, reread), QStringList());
        EXPECT_EQ(ChangedOptions(expected, settings), QStringList());
    }

    // Removed when the fixture ends. It holds the settings file and secrets.json.
    QTemporaryDir folder;
    TSettingsFile settingsFile;
    // The program's settings, which the windows read and update. Store replaces them with what the
    // file gives back.
    TSettings settings;
    // Records every message the windows show, in order.
    test::TFakeFrontend frontend;
    TScriptedFileChooser chooser;
    // Parent widget of the windows the registry opens.
    QWidget owner;
    // Opens windows by the names of their option buttons.
    TOptionWindows windows;
};

// Opens each of the eleven windows by name and checks its title, its visibility and its save
// button. The second loop checks that nine of those names are buttons on the options page.
// SaleImageFail and SaleRenameTbi are not among them; a later test opens those windows from the
// sale window.
TEST_F(ImageWindowsTest, EveryButtonOfTheFamilyOpensItsWindow)
{
    const struct
    {
        const char16_t* name;
        const char16_t* caption;
    } cases[] = {
        {u"LogoFailOptionBtn", u"宝贝主图 下载选项"},
        {u"SaleImageFail", u"销售属性图片 下载选项"},
        {u"LogoOrderOptionBtn", u"宝贝主图 排序选项"},
        {u"RenameTbiBtn", u"宝贝主图 命名选项"},
        {u"SaleRenameTbi", u"销售属性图片 命名选项"},
        {u"RenameImageBtn", u"宝贝描述图片 命名选项"},
        {u"RenameImageBtn_Wap", u"手机端宝贝详情图片 命名选项"},
        {u"SaleOptbtn", u"下载销售属性 选项"},
        {u"PropOptBtn", u"下载宝贝属性 选项"},
        {u"PropsFileOptBtn", u"下载宝贝属性文件 选项"},
        {u"SalePropOptBtn", u"下载销售属性文件 选项"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        TOptionWindow* window = Open(name);
        // ASSERT stops the whole test, since later checks would dereference a null window.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf16(c.caption));
        EXPECT_TRUE(window->isVisible());
        // In Qt button text the ampersand marks the next letter, S, as the keyboard mnemonic.
        EXPECT_EQ(Child<QPushButton>(window, u"btnSave"_s)->text(), u"&S保  存"_s);
        // Rejecting hides the window, so each case starts with it closed.
        window->reject();
    }
    // The buttons are those of the options page.
    for (const char16_t* button : {u"LogoFailOptionBtn", u"LogoOrderOptionBtn", u"RenameTbiBtn",
                                   u"RenameImageBtn", u"RenameImageBtn_Wap", u"SaleOptbtn",
                                   u"PropOptBtn", u"PropsFileOptBtn", u"SalePropOptBtn"}) {
        const auto page = OptionButtons();
        EXPECT_TRUE(std::any_of(page.begin(), page.end(), [button](const TOptionButton& b) {
            return b.Name() == QString::fromUtf16(button);
        })) << QString::fromUtf16(button).toStdString();
    }
}

// Both windows use the same widget names but store different options. Each row pairs those widgets
// with its own keys.
TEST_F(ImageWindowsTest, LadderWindowsShowAndSaveTheirPass)
{
    using enum TOption;
    const struct
    {
        const char16_t* name;
        TOption customSel, customRT, width, size720, last200RT, fail, qualitySel, quality;
    } cases[] = {
        {u"LogoFailOptionBtn", LImage7Sel, LImage7RT, LMyImageSize1, LImage2Sel, LImage6RT,
         LImageFailSel, LImageQualitySel, LImageQuality},
        {u"SaleImageFail", SImage7Sel, SImage7RT, SMyImageSize1, SImage2Sel, SImage6RT,
         SImageFailSel, SImageQualitySel, SImageQuality},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        frontend.messages.clear();
        // Only these five options are stored. The 720 rung and the fail choice come from defaults,
        // which the window shows as checked and as index 1.
        TSettings values;
        values.SetBool(c.customSel, true);
        values.SetInt(c.customRT, 4);
        values.SetInt(c.width, 400);
        values.SetInt(c.qualitySel, 2);
        values.SetInt(c.quality, 75);
        const TSettings onDisk = Store(values);

        TOptionWindow* window = Open(QString::fromUtf16(c.name));
        auto* custom = Child<QCheckBox>(window, u"chkImage7Sel"_s);
        EXPECT_TRUE(custom->isChecked());
        // The caption joins the stored width, 400, with the height box, which is not stored and so
        // shows its default, 320.
        EXPECT_EQ(custom->text(), u"下载400x320图片"_s);
        EXPECT_EQ(Child<QSpinBox>(window, u"edtImage7RT"_s)->value(), 4);
        EXPECT_TRUE(Child<QCheckBox>(window, u"chkImage2Sel"_s)->isChecked());
        EXPECT_EQ(Child<QCheckBox>(window, u"chkImage2Sel"_s)->text(), u"下载720x720图片"_s);
        EXPECT_EQ(Child<QComboBox>(window, u"cbbFailSel"_s)->currentIndex(), 1);
        auto* qualitySel = Child<QComboBox>(window, u"cbbQualitySel"_s);
        auto* quality = Child<QSpinBox>(window, u"edtQuality"_s);
        EXPECT_EQ(qualitySel->currentIndex(), 2);
        EXPECT_EQ(quality->value(), 75);
        // The retry box for the last rung accepts values up to 999.
        EXPECT_EQ(Child<QSpinBox>(window, u"edtImage6RT"_s)->maximum(), 999);

        // The custom rung's caption follows its size; a preset fills the quality box.
        Child<QSpinBox>(window, u"edtMyImageSize2"_s)->setValue(300);
        EXPECT_EQ(custom->text(), u"下载400x300图片"_s);
        Child<QCheckBox>(window, u"chkImage2Sel"_s)->setChecked(false);
        Child<QSpinBox>(window, u"edtImage6RT"_s)->setValue(3);
        Child<QComboBox>(window, u"cbbFailSel"_s)->setCurrentIndex(0);
        qualitySel->setCurrentIndex(0);
        // Choosing preset 0 writes 100 into the quality box, while the saved quality becomes -1,
        // as the expectation below records.
        EXPECT_EQ(quality->value(), 100);
        Save(window);

        // Starting from what is on disk means any option not set below must come back unchanged.
        TSettings expected = onDisk;
        // The table has no field for the height key, so it is picked from the width key:
        // LMyImageSize2 for the main image, SMyImageSize2 for the sale image.
        expected.SetInt(c.width == LMyImageSize1 ? LMyImageSize2 : SMyImageSize2, 300);
        expected.SetBool(c.size720, false);
        expected.SetInt(c.last200RT, 3);
        expected.SetInt(c.fail, 0);
        expected.SetInt(c.qualitySel, 0);
        expected.SetInt(c.quality, -1); // "源数据" keeps the file as downloaded
        ExpectSaved(window, expected);
    }
}

// Covers the order window's stored choice, its six fixed-order boxes, the clear button, and an
// order that is not a permutation.
TEST_F(ImageWindowsTest, OrderWindowShowsSavesAndFillsItsBoxes)
{
    TSettings values;
    values.SetInt(TOption::LogoOrderSelect, 1);
    const std::array<TOption, 6> keys = {TOption::LogoOrderFixOne,   TOption::LogoOrderFixTwo,
                                         TOption::LogoOrderFixThree, TOption::LogoOrderFixFour,
                                         TOption::LogoOrderFixFive,  TOption::LogoOrderFixSix};
    // A permutation of 1..6. Each box should show its own entry, so a mix-up between boxes would
    // be seen.
    const std::array<int, 6> storedOrder = {3, 1, 2, 4, 6, 5};
    for (std::size_t box = 0; box < keys.size(); ++box)
        values.SetInt(keys[box], storedOrder[box]);
    const TSettings onDisk = Store(values);

    TOptionWindow* window = Open(u"LogoOrderOptionBtn"_s);
    EXPECT_EQ(Child<QRadioButton>(window, u"rgLogoOrderSelect0"_s)->text(),
              u"原来顺序(默认选项)"_s);
    EXPECT_TRUE(Child<QRadioButton>(window, u"rgLogoOrderSelect1"_s)->isChecked());
    // Index 0..5 maps to the boxes named cbbLogoOrderFix1..6.
    const auto box = [&](std::size_t index) {
        return Child<QComboBox>(window, u"cbbLogoOrderFix"_s + QString::number(index + 1));
    };
    for (std::size_t index = 0; index < keys.size(); ++index) {
        EXPECT_EQ(box(index)->currentText(), QString::number(storedOrder[index]));
        // Item 0 of each box is the blank entry that clearing selects.
        EXPECT_EQ(box(index)->itemText(0), QString());
    }

    // A cleared box leaves the stored order; the order choice alone is saved.
    Child<QPushButton>(window, u"btnClear"_s)->click();
    for (std::size_t index = 0; index < keys.size(); ++index)
        EXPECT_EQ(box(index)->currentIndex(), 0);
    Child<QRadioButton>(window, u"rgLogoOrderSelect2"_s)->click();
    Save(window);
    // Only LogoOrderSelect changes, so the six keys still hold 3, 1, 2, 4, 6, 5 after the cleared
    // save.
    TSettings expected = onDisk;
    expected.SetInt(TOption::LogoOrderSelect, 2);
    ExpectSaved(window, expected);

    // Six values that are no order of 1..6 store the default order.
    frontend.messages.clear();
    // The expectation carries LogoOrderSelect 2 forward, since the file now holds it from the
    // first save.
    window = Open(u"LogoOrderOptionBtn"_s);
    // Box indexes in which 1 appears twice, so the six values cannot be an order of 1..6.
    const std::array<int, 6> repeated = {1, 1, 2, 3, 4, 5};
    for (std::size_t index = 0; index < keys.size(); ++index)
        box(index)->setCurrentIndex(repeated[index]);
    Save(window);
    for (std::size_t index = 0; index < keys.size(); ++index)
        expected.SetInt(keys[index], kDefaultFixedOrder[index]);
    ExpectSaved(window, expected);
}

// Two random sources follow the same script: one drives the window, the other the model. Equal
// results show the window draws exactly as the model does. The window is built directly from the
// registry's context rather than opened by name.
TEST_F(ImageWindowsTest, OrderWindowDrawsTheOrderTheModelDraws)
{
    TScriptedRandom windowDraws({3, 0, 2, 1, 1, 0});
    TScriptedRandom modelDraws({3, 0, 2, 1, 1, 0});
    TLogoOrderOptionFrm window(windows.Context(), &windowDraws);
    window.show();
    window.findChild<QPushButton*>(u"btnRandom"_s)->click();
    TLogoOrderForm drawn;
    drawn.Draw(modelDraws);
    for (std::size_t index = 0; index < drawn.boxes.size(); ++index) {
        EXPECT_EQ(Child<QComboBox>(&window, u"cbbLogoOrderFix"_s + QString::number(index + 1))
                      ->currentIndex(),
                  drawn.boxes[index]);
    }
    // Shows the window used the whole script and did not stop after fewer draws.
    EXPECT_TRUE(windowDraws.AllUsed());
}

// Runs for four rule sets. Widget names are built from the word Tbi or Image, with fixed prefixes
// and suffixes.
TEST_F(ImageWindowsTest, NamingWindowsShowTheirRuleSetItsExampleAndSaveWhatWasEdited)
{
    const struct
    {
        const char16_t* name;
        TImageRuleSet set;
        const char16_t* word;
    } cases[] = {
        {u"RenameTbiBtn", TImageRuleSet::Main, u"Tbi"},
        {u"SaleRenameTbi", TImageRuleSet::Sale, u"Tbi"},
        {u"RenameImageBtn", TImageRuleSet::Description, u"Image"},
        {u"RenameImageBtn_Wap", TImageRuleSet::Wireless, u"Image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        frontend.messages.clear();
        const QString word = QString::fromUtf16(c.word);
        TSettings values;
        // Loading from empty settings gives the set's defaults. The edited form is then saved into
        // values, so the file holds exactly these fields.
        TImageNamingForm form = TImageNamingForm::Load(values, c.set);
        form.mode = 1; // the title
        form.suffixKind = 1;
        form.position = 0;
        form.width = 2;
        form.firstKeepsName = false;
        form.replacement.enabled = true;
        form.replacement.findLines = u"雪纺\n夏季"_s;
        form.replacement.replaceLines = u"真丝"_s;
        ASSERT_TRUE(form.Save(values));
        const TSettings onDisk = Store(values);

        TOptionWindow* window = Open(QString::fromUtf16(c.name));
        // Each form field maps to a widget: mode to the naming box, suffixKind 1 to MulSeparate1,
        // position 0 to MulPosition0, width 2 to the count box showing "2", and firstKeepsName to
        // the FirstOrginChk box.
        auto* mode = Child<QComboBox>(window, word + u"NominateCbb"_s);
        EXPECT_EQ(mode->currentText(), u"宝贝标题"_s);
        EXPECT_FALSE(Child<QCheckBox>(window, word + u"FirstOrginChk"_s)->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(window, u"rg"_s + word + u"MulSeparate1"_s)->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(window, u"rg"_s + word + u"MulPosition0"_s)->isChecked());
        EXPECT_EQ(Child<QComboBox>(window, u"cbb"_s + word + u"MulCount"_s)->currentText(), u"2"_s);
        auto* replace = Child<QCheckBox>(window, word + u"charReplaceChk"_s);
        EXPECT_TRUE(replace->isChecked());
        auto* findList = Child<QPlainTextEdit>(window, word + u"char1ListMemo"_s);
        EXPECT_EQ(findList->toPlainText(), u"雪纺\n夏季"_s);
        EXPECT_EQ(Child<QPlainTextEdit>(window, word + u"char2ListMemo"_s)->toPlainText(),
                  u"真丝"_s);
        auto* example = Child<QPlainTextEdit>(window, u"ExampleMemo"_s);
        // The window's example must equal the model's own example text for the stored form. The
        // expected line holds the replacement text, so the example applies the replacement.
        EXPECT_EQ(example->toPlainText(), form.Example());
        EXPECT_TRUE(example->toPlainText().contains(u"A_2024新款 真丝连衣裙.jpg"_s));

        // The example follows the edits as the model computes them.
        mode->setCurrentIndex(2); // the item number
        auto* ignoreCase = Child<QCheckBox>(window, word + u"char_DXX"_s);
        // Nothing stored set ignore-case, yet it is checked.
        EXPECT_TRUE(ignoreCase->isChecked()); // on by default
        ignoreCase->setChecked(false);
        // Mirrors the two widget edits in the form, so the model can give the example the window
        // should now show.
        form.mode = 2;
        form.replacement.switches.ignoreCase = false;
        EXPECT_EQ(example->toPlainText(), form.Example());
        replace->setChecked(false);
        // With replacement off, the find list and the ignore group are disabled. Turning it back
        // on enables them again.
        EXPECT_FALSE(findList->isEnabled());
        EXPECT_FALSE(Child<QGroupBox>(window, u"gbIgnore"_s)->isEnabled());
        replace->setChecked(true);
        EXPECT_TRUE(findList->isEnabled());
        Save(window);

        TSettings expected = onDisk;
        // Saving the mirrored form over the on-disk values gives the expectation. Replacement was
        // switched off and back on, so it is no net change.
        ASSERT_TRUE(form.Save(expected));
        ExpectSaved(window, expected);
        // Exactly two options differ, the mode and ignore-case, so no other value was written.
        EXPECT_EQ(ChangedOptions(onDisk, expected).size(), 2);
        // The set's pair-list table names its find list. The file must hold the two find lines as
        // two entries.
        const TPairListDef& lists = PairListDef(ImageRuleKeys(c.set).table);
        EXPECT_EQ(Reread().List(lists.findList), (QStringList{u"雪纺"_s, u"夏季"_s}));
    }
}

TEST_F(ImageWindowsTest, SaleWindowShowsSavesAndOpensItsImageWindows)
{
    TSettings values;
    values.SetInt(TOption::SaleImageMode, 1);
    values.SetInt(TOption::SaleBarcode, 2);
    values.SetInt(TOption::DeleteAliasSelect, 2);
    values.SetBool(TOption::UDIsKeepColorSale, true);
    values.SetInt(TOption::UDKeepColorSale, 3);
    values.SetList(TWordList::DeleteAlias, {u"尺码"_s});
    // The alias list is written to its own file with SaveList; Save alone does not write it.
    ASSERT_TRUE(settingsFile.SaveList(TWordList::DeleteAlias, values).Ok());
    const TSettings onDisk = Store(values);
    // The alias list is read from its file each time the window is shown.
    settings.SetList(TWordList::DeleteAlias, {u"旧的"_s});

    TOptionWindow* window = Open(u"SaleOptbtn"_s);
    EXPECT_EQ(Child<QComboBox>(window, u"cbbSaleImageMode"_s)->currentText(), u"空白不下载"_s);
    EXPECT_EQ(Child<QComboBox>(window, u"cbbSaleBarcode"_s)->currentText(), u"空白不下载"_s);
    // Not stored, so the box shows its default choice.
    EXPECT_EQ(Child<QComboBox>(window, u"cbbSelectSalePriceBySale"_s)->currentText(), u"不改变"_s);
    EXPECT_EQ(Child<QCheckBox>(window, u"chkDeleteSaleNumZero"_s)->text(),
              u"删除库存数量为0的销售属性组合"_s);
    auto* aliasSelect = Child<QComboBox>(window, u"cbbDeleteAliasSelect"_s);
    EXPECT_EQ(aliasSelect->currentText(), u"只删除部分别名"_s);
    auto* aliasMemo = Child<QPlainTextEdit>(window, u"DeleteAliasListMemo"_s);
    EXPECT_EQ(aliasMemo->toPlainText(), u"尺码"_s);
    // Enabled because the alias choice is 2, partial deletion.
    EXPECT_TRUE(aliasMemo->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(window, u"chkUDIsKeepColorSale"_s)->isChecked());
    EXPECT_EQ(Child<QSpinBox>(window, u"edtUDKeepColorSale"_s)->value(), 3);
    auto* keepSaleCount = Child<QSpinBox>(window, u"edtUDKeepSale"_s);
    // The default of 20 is shown, disabled because its keep checkbox is off.
    EXPECT_EQ(keepSaleCount->value(), 20);
    EXPECT_FALSE(keepSaleCount->isEnabled());

    // Choice 0 disables the alias memo; choice 2 enables it again before the list is edited.
    aliasSelect->setCurrentIndex(0);
    EXPECT_FALSE(aliasMemo->isEnabled());
    aliasSelect->setCurrentIndex(2);
    aliasMemo->setPlainText(u"尺码\n颜色"_s);
    Child<QComboBox>(window, u"cbbSaleBarcode"_s)->setCurrentIndex(1);
    Child<QCheckBox>(window, u"chkUDIsKeepSale"_s)->setChecked(true);
    EXPECT_TRUE(keepSaleCount->isEnabled());
    keepSaleCount->setValue(8);

    // The sale-property image windows open over it, by their names.
    Child<QPushButton>(window, u"btnSaleImageFail"_s)->click();
    Child<QPushButton>(window, u"btnSaleImageRename"_s)->click();
    ASSERT_NE(windows.Window(kSaleImageFailWindow.toString()), nullptr);
    EXPECT_TRUE(windows.Window(kSaleImageFailWindow.toString())->isVisible());
    EXPECT_TRUE(windows.Window(kSaleNamingWindow.toString())->isVisible());
    windows.Window(kSaleImageFailWindow.toString())->reject();
    windows.Window(kSaleNamingWindow.toString())->reject();

    Save(window);
    // Only these three options change. The alias list is checked separately, in the file and in
    // the program's settings.
    TSettings expected = onDisk;
    expected.SetInt(TOption::SaleBarcode, 1);
    expected.SetBool(TOption::UDIsKeepSale, true);
    expected.SetInt(TOption::UDKeepSale, 8);
    ExpectSaved(window, expected);
    EXPECT_EQ(Reread().List(TWordList::DeleteAlias), (QStringList{u"尺码"_s, u"颜色"_s}));
    EXPECT_EQ(settings.List(TWordList::DeleteAlias), (QStringList{u"尺码"_s, u"颜色"_s}));
}

// Keeping colours with a count of 0 is refused. The model's check error is shown, the window stays
// open, and neither the file nor the settings change.
TEST_F(ImageWindowsTest, SaleWindowTellsALimitThatKeepsNothingAndStaysOpen)
{
    const TSettings onDisk = Store(TSettings());
    TOptionWindow* window = Open(u"SaleOptbtn"_s);
    auto* keepColours = Child<QCheckBox>(window, u"chkUDIsKeepColorSale"_s);
    auto* count = Child<QSpinBox>(window, u"edtUDKeepColorSale"_s);
    keepColours->setChecked(true);
    count->setValue(0);
    Save(window);
    // The expected error is built by loading the on-disk values into the model and making the same
    // edits, so the text comes from the model's own check.
    TSaleOptionForm refused = TSaleOptionForm::Load(onDisk);
    refused.keepColours = true;
    refused.keepColourCount = 0;
    EXPECT_EQ(frontend.messages, QStringList{refused.Check().ErrorText()});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ChangedOptions(onDisk, Reread()), QStringList());
    EXPECT_EQ(ChangedOptions(onDisk, settings), QStringList());

    // Off, the limit's number is kept as it is; a run does not read it.
    frontend.messages.clear();
    keepColours->setChecked(false);
    Save(window);
    // UDIsKeepColorSale stays off as on disk, so only the count differs.
    TSettings expected = onDisk;
    expected.SetInt(TOption::UDKeepColorSale, 0);
    ExpectSaved(window, expected);
}

// The radio checked follows PropUserInput. The first radio's caption is the model's first input
// item.
TEST_F(ImageWindowsTest, ItemPropertyWindowShowsAndSavesItsChoice)
{
    TSettings values;
    values.SetInt(TOption::PropUserInput, 1);
    const TSettings onDisk = Store(values);
    TOptionWindow* window = Open(u"PropOptBtn"_s);
    EXPECT_TRUE(Child<QRadioButton>(window, u"rgPropUserInput1"_s)->isChecked());
    EXPECT_EQ(Child<QRadioButton>(window, u"rgPropUserInput0"_s)->text(),
              TPropOptionForm::UserInputItems().front());
    Child<QRadioButton>(window, u"rgPropUserInput0"_s)->click();
    Save(window);
    TSettings expected = onDisk;
    expected.SetInt(TOption::PropUserInput, 0);
    ExpectSaved(window, expected);
}

TEST_F(ImageWindowsTest, PropertyFileWindowsShowTheirSourcesAndKeepTheHiddenOne)
{
    const struct
    {
        const char16_t* name;
        TPropertyFileKind kind;
        QStringList shownSources; // captions of the source boxes, top to bottom
        const char16_t* hidden;   // a source box the window has not
    } cases[] = {
        {u"PropsFileOptBtn",
         TPropertyFileKind::Item,
         {u"淘宝服务器"_s, u"星禾服务器"_s},
         u"chkSource2"},
        {u"SalePropOptBtn",
         TPropertyFileKind::Sale,
         {u"星禾服务器"_s, u"淘宝服务器"_s},
         u"chkSource3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        frontend.messages.clear();
        TSettings values;
        // The hidden second tool page is on, with its own retries: the window keeps them.
        values.SetBool(TOption::IsDownItemCat2, true);
        values.SetInt(TOption::CatFileRetryCount2, 5);
        values.SetInt(TOption::CatFileRetryCount3, 2);
        values.SetInt(TOption::CatFileRetryCount21, 2);
        const TSettings onDisk = Store(values);

        TOptionWindow* window = Open(QString::fromUtf16(c.name));
        // Looked up directly rather than through Child, since a null result is the expected case
        // here.
        EXPECT_EQ(window->findChild<QCheckBox*>(QString::fromUtf16(c.hidden)), nullptr);
        // The item window shows boxes 1 and 3, the sale window boxes 1 and 2.
        const QString lastNumber = c.kind == TPropertyFileKind::Item ? u"3"_s : u"2"_s;
        auto* first = Child<QCheckBox>(window, u"chkSource1"_s);
        auto* last = Child<QCheckBox>(window, u"chkSource"_s + lastNumber);
        EXPECT_EQ((QStringList{first->text(), last->text()}), c.shownSources);
        EXPECT_TRUE(first->isChecked());
        auto* firstRetries = Child<QSpinBox>(window, u"edtSourceRetry1"_s);
        auto* lastRetries = Child<QSpinBox>(window, u"edtSourceRetry"_s + lastNumber);
        // The box expected to show 2 differs by kind: the last one for the item window, the first
        // one for the sale window.
        EXPECT_EQ(c.kind == TPropertyFileKind::Item ? lastRetries->value() : firstRetries->value(),
                  2);
        EXPECT_TRUE(Child<QRadioButton>(window, u"rgForceIndex0"_s)->isChecked());
        EXPECT_EQ(Child<QRadioButton>(window, u"rgForceIndex1"_s)->text(),
                  u"每次点“下载宝贝”都重新下载属性文件(强制更新)"_s);
        EXPECT_EQ(Child<QCheckBox>(window, u"chkUpdateBeforeDown"_s)->text(),
                  u"每次先从淘宝服务器更新属性文件再下载"_s);

        first->setChecked(false);
        // Unchecking a source disables its retry box.
        EXPECT_FALSE(firstRetries->isEnabled());
        lastRetries->setValue(7);
        Child<QCheckBox>(window, u"chkUpdateBeforeDown"_s)->setChecked(true);
        Child<QRadioButton>(window, u"rgForceIndex1"_s)->click();
        Save(window);

        TSettings expected = onDisk;
        // The expectation goes through the model's Load and Save with the same four edits, so the
        // mapping of sources to keys stays in the model. The count of 4 confirms no other option
        // moved.
        TPropertyFileOptionForm form = TPropertyFileOptionForm::Load(expected, c.kind);
        form.sources.front().enabled = false;
        form.sources.back().retries = 7;
        form.updateBeforeDown = true;
        form.forceIndex = 1;
        ASSERT_TRUE(form.Save(expected));
        EXPECT_EQ(ChangedOptions(onDisk, expected).size(), 4);
        ExpectSaved(window, expected);
        // The hidden page's switch and its retry count of 5 are unchanged in the program's
        // settings.
        EXPECT_TRUE(settings.Bool(TOption::IsDownItemCat2));
        EXPECT_EQ(settings.Int(TOption::CatFileRetryCount2), 5);
    }
}

} // namespace
} // namespace shopharvest
