/*
 * Tests TOptionsPage, the page that gives every option of the registry its own control and writes
 * them through TSettingsFile. The fixture builds the page on first use, marks it ready as the main
 * window does, and reloads the file to check what was written. The tests cover the mapping from
 * option type to control, captions and combo items, saving and the changed flag, cleaning and
 * bounding of number edits, ordering of the start and end pages, controls that enable others,
 * leave confirmation, restore with backup, masking of secrets, window buttons and the app-key
 * test.
 */
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>

#include "app/options_layout.h"
#include "app/options_page.h"
#include "common/fake_frontend.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "support/messages.h"
#include "support/money.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

// Leaves an edit the way the user does: the text typed, then Return.
void Type(QLineEdit* edit, const QString& text)
{
    // setText alone does not end the edit; the Return key press makes the edit finish as the
    // user's would, which is when the page cleans a number, as the number tests show.
    edit->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

class OptionsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_file = std::make_unique<TSettingsFile>(
            m_home.path(), MakeFileSecretStore(SecretFilePath(m_home.path())));
    }

    // The page as the main window makes it at start-up.
    TOptionsPage& Page()
    {
        // Built only on first use, so a test can replace m_file or change m_settings before the
        // page exists, as the save-failure test does; ready is set so that later user changes
        // raise the flag.
        if (!m_page) {
            m_page = std::make_unique<TOptionsPage>(m_settings, m_file.get(), m_frontend);
            m_page->SetReady(true);
        }
        return *m_page;
    }

    template <typename TWidget> TWidget* Find(const QString& name)
    {
        auto* widget = Page().findChild<TWidget*>(name);
        // Only an expectation, so a missing widget yields null and the caller's own ASSERT stops
        // the test.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    QLineEdit* Edit(const QString& name) { return Find<QLineEdit>(name); }

    // The settings as the file holds them now.
    TSettings Stored() const
    {
        TSettings stored;
        const TConfigResult<> loaded = m_file->Load(stored);
        // The error text is printed only when loading fails.
        EXPECT_TRUE(loaded.Ok()) << loaded.ErrorText().toStdString();
        return stored;
    }

    // Declared in this order so the page, which holds the settings, frontend and file pointer, is
    // destroyed before all three.
    QTemporaryDir m_home;
    TSettings m_settings;
    test::TFakeFrontend m_frontend;
    std::unique_ptr<TSettingsFile> m_file;
    std::unique_ptr<TOptionsPage> m_page;
};

TEST_F(OptionsPageTest, EveryOptionOfTheRegistryHasItsOwnControl)
{
    std::set<QWidget*> seen;
    for (const TOptionDef& def : AllOptions()) {
        const std::string key = OptionToolTip(def).toStdString();
        QWidget* control = Page().ControlFor(def.id);
        ASSERT_NE(control, nullptr) << key;
        // Inserting into the set fails if two options handed back the same widget.
        EXPECT_TRUE(seen.insert(control).second) << key << " shares its control";
        // The control's object name must lead back to this very control among the page's children.
        EXPECT_EQ(Page().findChild<QWidget*>(control->objectName()), control) << key;
        EXPECT_TRUE(control->toolTip().contains(def.Key())) << key;
        // The table option's caption says tags; its help says the whole table goes.
        if (def.id == TOption::DeleteTableTag) {
            EXPECT_TRUE(control->toolTip().contains(u"整个表格"_s)) << key;
        }

        const TOptionLook look = OptionLook(def);
        // Bool and Set options are check boxes, Date and Time their own editors; any other type is
        // a line edit unless its look lists items, then a combo box.
        switch (def.type) {
        case TOptionType::Bool:
        case TOptionType::Set:
            EXPECT_NE(qobject_cast<QCheckBox*>(control), nullptr) << key;
            break;
        case TOptionType::Date:
            EXPECT_NE(qobject_cast<QDateEdit*>(control), nullptr) << key;
            break;
        case TOptionType::Time:
            EXPECT_NE(qobject_cast<QTimeEdit*>(control), nullptr) << key;
            break;
        default:
            if (look.items.isEmpty())
                EXPECT_NE(qobject_cast<QLineEdit*>(control), nullptr) << key;
            else
                EXPECT_NE(qobject_cast<QComboBox*>(control), nullptr) << key;
        }
        // Options the page must not write cannot be edited on it.
        if (def.IsReadOnly() || SectionDef(def.section).scope == TSectionScope::Template ||
            look.IsElsewhere()) {
            EXPECT_FALSE(control->isEnabled()) << key;
        }
    }
}

// The image-naming rule sets are labelled with what they do, never with their settings keys.
TEST_F(OptionsPageTest, ImageNamingControlsHaveCaptions)
{
    int captioned = 0;
    for (const TOptionDef& def : AllOptions()) {
        const TSection section = def.section;
        if (section != TSection::RENAMETBI && section != TSection::RENAMEIMAGE &&
            section != TSection::RENAMEIMAGE_Wap)
            continue;
        const TOptionLook look = OptionLook(def);
        // The caption must neither equal the key nor contain it anywhere.
        EXPECT_NE(look.caption, def.Key().toString()) << def.Key().toString().toStdString();
        EXPECT_FALSE(look.caption.contains(def.Key())) << def.Key().toString().toStdString();
        ++captioned;
    }
    EXPECT_EQ(captioned, 4 * 9); // four rule sets of nine options each
    EXPECT_EQ(OptionLook(OptionDef(TOption::tbiMulSeparate1)).items,
              (QStringList{u"数字序号"_s, u"大写字母"_s, u"小写字母"_s}));
}

// Every control shows the user a caption, on a check box or on the label before it, and never
// its settings key (the key is for the tooltip).
TEST_F(OptionsPageTest, NoControlShowsItsSettingsKeyAsCaption)
{
    for (const TOptionDef& def : AllOptions()) {
        const std::string key = OptionToolTip(def).toStdString();
        QWidget* control = Page().ControlFor(def.id);
        ASSERT_NE(control, nullptr) << key;
        QString shown;
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            shown = box->text();
        } else {
            // A non-checkbox control has a label named after it plus "Lbl", whose buddy must be
            // the control itself.
            auto* label = Page().findChild<QLabel*>(control->objectName() + u"Lbl"_s);
            ASSERT_NE(label, nullptr) << key;
            EXPECT_EQ(label->buddy(), control) << key;
            shown = label->text();
        }
        // Trimming first means a caption of only spaces counts as empty.
        EXPECT_FALSE(shown.trimmed().isEmpty()) << key;
        EXPECT_NE(shown.trimmed().toStdString(), def.Key().toString().toStdString()) << key;
        EXPECT_FALSE(shown.contains(u'⟨')) << key << ": host token left in the caption";
    }
}

TEST_F(OptionsPageTest, IndexOptionsOfferTheItemsTheirWindowsName)
{
    struct TCase
    {
        const char* name;
        QString control;
        int count;
        QString first;
        QString last;
    };
    // Each case gives the control's object name, its item count and the texts of its first and
    // last items; the proxy choice has no named items, so its items are the numbers 0 to 2.
    const TCase cases[] = {
        {"finish task", u"TaskCbb"_s, 8, u"未选择"_s, u"计算机休眠"_s},
        {"main image mode", u"DownLoadImageModeCbb"_s, 8, u"全部下载(最多6张)"_s, u"空白不下载"_s},
        {"main image folder", u"ImageDirNameCbb"_s, 2, u"与CSV文件同名的文件夹"_s, u"images"_s},
        {"proxy without named items", u"opt_ProxyOption_UseProxy"_s, 3, u"0"_s, u"2"_s},
    };
    for (const TCase& c : cases) {
        auto* combo = Find<QComboBox>(c.control);
        ASSERT_NE(combo, nullptr) << c.name;
        ASSERT_EQ(combo->count(), c.count) << c.name;
        EXPECT_EQ(combo->itemText(0), c.first) << c.name;
        EXPECT_EQ(combo->itemText(c.count - 1), c.last) << c.name;
    }
}

TEST_F(OptionsPageTest, SaveWritesTheChangedControlsAndClearsTheFlag)
{
    int flagSignals = 0;
    // Counts each ChangedFlagSet emission to prove how often the flag is raised.
    QObject::connect(&Page(), &TOptionsPage::ChangedFlagSet, &Page(), [&] { ++flagSignals; });
    EXPECT_FALSE(Page().Changed());

    Type(Edit(u"DBNEdit"_s), u"7"_s);
    Find<QCheckBox>(u"Chk_IpLimit"_s)->click();
    Find<QComboBox>(u"TaskCbb"_s)->setCurrentIndex(3);
    Type(Edit(u"opt_USERDEFINE_PostalCost"_s), u"12.5"_s);
    EXPECT_TRUE(Page().Changed());
    // Four changes raise the signal once: it comes when the flag turns on, not for each change.
    EXPECT_EQ(flagSignals, 1);

    // An option window saved its own value meanwhile; the page must not undo it.
    m_settings.SetInt(TOption::ImageQuality, 80);

    // ImageQuality was set only in m_settings, never on a control, yet is expected in the file as
    // 80, so the save keeps values it did not change rather than writing every control back.
    EXPECT_TRUE(Page().Save());
    EXPECT_FALSE(Page().Changed());
    ASSERT_FALSE(m_frontend.messages.isEmpty());
    EXPECT_EQ(m_frontend.messages.last(), kSaveSettingsDoneText.toString());

    const TSettings stored = Stored();
    EXPECT_EQ(stored.Int(TOption::DBThreadNum), 7);
    EXPECT_TRUE(stored.Bool(TOption::IpLimit));
    EXPECT_EQ(stored.Int(TOption::FinishTask), 3);
    EXPECT_EQ(stored.Money(TOption::PostalCost), *ParseMoney(u"12.5"));
    EXPECT_EQ(stored.Int(TOption::ImageQuality), 80);
}

TEST_F(OptionsPageTest, ChangesBeforeThePageIsReadyLeaveTheFlagAlone)
{
    TOptionsPage page(m_settings, m_file.get(), m_frontend);
    // Before SetReady the click changes the box but not the flag; after it, a click on another box
    // does.
    page.findChild<QCheckBox*>(u"Chk_IpLimit"_s)->click();
    EXPECT_FALSE(page.Changed());
    page.SetReady(true);
    page.findChild<QCheckBox*>(u"Chk_FilterSoldOut"_s)->click();
    EXPECT_TRUE(page.Changed());
}

TEST_F(OptionsPageTest, SaveFailureNamesTheContactAndStillClearsTheFlag)
{
    // The data folder is a file, so the settings folder cannot be made.
    const QString blocker = m_home.filePath(u"blocker"_s);
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The data folder handed to the settings file is an existing plain file, while the secret
    // store points at a separate path in the temporary folder.
    m_file =
        std::make_unique<TSettingsFile>(blocker, MakeFileSecretStore(m_home.filePath(u"s.json"_s)));

    Find<QCheckBox>(u"Chk_IpLimit"_s)->click();
    // The save fails yet the flag is cleared, so a failing save does not leave the page asking
    // again.
    EXPECT_FALSE(Page().Save());
    EXPECT_FALSE(Page().Changed());
    ASSERT_FALSE(m_frontend.messages.isEmpty());
    EXPECT_TRUE(m_frontend.messages.last().contains(kSaveSettingsFailedText));
    EXPECT_TRUE(m_frontend.messages.last().endsWith(kSupportContact));
}

TEST_F(OptionsPageTest, NumberEditsFollowTheEditRule)
{
    struct TCase
    {
        const char* name;
        QString control;
        QString typed;
        QString shown;
    };
    // Traced examples: "￥1,234" drops the sign and separator to 1234; DBNEdit holds 1 to 20, so 25
    // shows 20 and 0 shows 1; "1,000" cleans to 1000, then bounds to 20; empty, blank or
    // unreadable text takes the edit's default (60, 5, 120); money keeps decimals, "1234.50"
    // showing as 1234.5; the optional port stays empty but 70000 bounds to 65535.
    const TCase cases[] = {
        {"currency sign and thousands separator", u"EPageEdit"_s, u"￥1,234"_s, u"1234"_s},
        {"above the maximum", u"DBNEdit"_s, u"25"_s, u"20"_s},
        {"above the maximum after cleaning", u"DBListNEdit"_s, u"1,000"_s, u"20"_s},
        {"below the minimum", u"DBNEdit"_s, u"0"_s, u"1"_s},
        {"empty takes the default", u"PageTimeoutEdt"_s, u""_s, u"60"_s},
        {"empty takes the default of another edit", u"BabyErrorEdit"_s, u"  "_s, u"5"_s},
        {"unreadable takes the default", u"ImageTimeoutEdt"_s, u"abc"_s, u"120"_s},
        {"amount keeps its decimals", u"opt_USERDEFINE_PostalCost"_s, u"￥1,234.50"_s, u"1234.5"_s},
        {"optional number stays empty", u"opt_ProxyOption_PPort"_s, u""_s, u""_s},
        {"optional number is bounded", u"opt_ProxyOption_PPort"_s, u"70000"_s, u"65535"_s},
    };
    // All cases share one page, so DBNEdit is typed twice and each case starts from the previous
    // case's text.
    for (const TCase& c : cases) {
        QLineEdit* edit = Edit(c.control);
        ASSERT_NE(edit, nullptr) << c.name;
        Type(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown) << c.name;
        // The flag is never cleared between cases, so only the first case proves its typing raised
        // it.
        EXPECT_TRUE(Page().Changed()) << c.name;
    }
}

TEST_F(OptionsPageTest, NumberTypedWithoutLeavingTheEditIsCleanedOnSave)
{
    // Set without Return, so the text is still raw at save: "￥99" cleans to 99, bounds to 20, and
    // both the file and the edit then hold 20.
    Edit(u"DBListNEdit"_s)->setText(u"￥99"_s);
    EXPECT_TRUE(Page().Save());
    EXPECT_EQ(Stored().Int(TOption::DBListThreadNum), 20);
    EXPECT_EQ(Edit(u"DBListNEdit"_s)->text(), u"20"_s);
}

TEST_F(OptionsPageTest, StartPageNeverLiesBehindTheEndPage)
{
    struct TCase
    {
        const char* name;
        QString start;
        QString end;
        bool editEnd; // which edit the user changes last
        QString expectStart;
        QString expectEnd;
    };
    // With editEnd the start is typed first, so in the first case end 10 lies below start 50 and
    // is raised to 50; otherwise the end comes first and start 50 is lowered to end 10.
    const TCase cases[] = {
        {"end below start takes the start", u"50"_s, u"10"_s, true, u"50"_s, u"50"_s},
        {"start above end takes the end", u"50"_s, u"10"_s, false, u"10"_s, u"10"_s},
        {"an ordered range stays", u"3"_s, u"9"_s, true, u"3"_s, u"9"_s},
        {"equal pages stay", u"7"_s, u"7"_s, false, u"7"_s, u"7"_s},
    };
    for (const TCase& c : cases) {
        QLineEdit* start = Edit(u"BPageEdit"_s);
        QLineEdit* end = Edit(u"EPageEdit"_s);
        // From the widest range, the other edit takes its value first, then the edited one.
        Type(start, u"1"_s);
        Type(end, u"100000"_s);
        if (c.editEnd) {
            Type(start, c.start);
            Type(end, c.end);
        } else {
            Type(end, c.end);
            Type(start, c.start);
        }
        EXPECT_EQ(start->text(), c.expectStart) << c.name;
        EXPECT_EQ(end->text(), c.expectEnd) << c.name;
    }
}

TEST_F(OptionsPageTest, ControlsEnableTheirDependants)
{
    struct TCase
    {
        const char* name;
        std::function<void(TOptionsPage&, bool)> set;
        QStringList dependants;
    };
    // check and checkAll build setters that tick or clear the named boxes; with checkAll, on turns
    // every named box on together and off turns them all off.
    auto check = [](const QString& name) {
        return [name](TOptionsPage& page, bool on) {
            page.findChild<QCheckBox*>(name)->setChecked(on);
        };
    };
    auto checkAll = [](const QStringList& names) {
        return [names](TOptionsPage& page, bool on) {
            for (const QString& name : names)
                page.findChild<QCheckBox*>(name)->setChecked(on);
        };
    };
    // Chk_Props stays on in both states so the two method boxes are themselves enabled, and the
    // case then turns both methods on or off together.
    auto props = [](TOptionsPage& page, bool on) {
        page.findChild<QCheckBox*>(u"Chk_Props"_s)->setChecked(true);
        page.findChild<QCheckBox*>(u"chk_TbInterface"_s)->setChecked(on);
        page.findChild<QCheckBox*>(u"chk_PropsFile"_s)->setChecked(on);
    };
    const TCase cases[] = {
        {"finish task",
         [](TOptionsPage& page, bool on) {
             // Index 0 is the "未选择" (no task) item, so only index 2 counts as on.
             page.findChild<QComboBox*>(u"TaskCbb"_s)->setCurrentIndex(on ? 2 : 0);
         },
         {u"Chk_Lapse"_s, u"LapseTimeEdt"_s, u"LapseTimeEdtLbl"_s, u"LapseWarnLbl"_s}},
        {"sound tips", check(u"chk_Soundtips"_s), {u"btnSoundOption"_s}},
        {"description images",
         check(u"Chk_DownLoadImage"_s),
         {u"DownImageBtn"_s, u"DownImageOptionBtn"_s, u"SaveImageBtn"_s, u"RenameImageBtn"_s,
          u"Chk_ReplaceImage"_s, u"DescFailOptionlbl"_s, u"DescFailOptionBtn"_s}},
        {"wireless images",
         check(u"Chk_DownLoadImage_Wap"_s),
         {u"DownImageBtn_Wap"_s, u"DownImageOptionBtn_Wap"_s, u"SaveImageBtn_Wap"_s,
          u"RenameImageBtn_Wap"_s, u"Chk_ReplaceImage_Wap"_s, u"DescFailOptionlbl_Wap"_s,
          u"DescFailOptionBtn_Wap"_s}},
        {"replace needs download too",
         checkAll({u"Chk_DownLoadImage"_s, u"Chk_ReplaceImage"_s}),
         {u"ReplaceOptionBtn"_s}},
        {"wireless replace needs download too",
         checkAll({u"Chk_DownLoadImage_Wap"_s, u"Chk_ReplaceImage_Wap"_s}),
         {u"ReplaceOptionBtn_Wap"_s}},
        {"item properties", check(u"Chk_Props"_s), {u"PropOptBtn"_s}},
        {"sale properties",
         check(u"Chk_SaleProps"_s),
         {u"PriceBtn"_s, u"NumberBtn"_s, u"SaleOptbtn"_s, u"SalePropOptBtn"_s}},
        {"either property kind chooses the method",
         checkAll({u"Chk_Props"_s, u"Chk_SaleProps"_s}),
         {u"chk_TbInterface"_s, u"chk_PropsFile"_s, u"TbInterfaceHelpLbl"_s,
          u"PropsFileHelpLbl"_s}},
        {"open-platform interface and property file",
         props,
         {u"Edt_Key"_s, u"Edt_KeyLbl"_s, u"Edt_Secret"_s, u"Edt_SecretLbl"_s, u"TestBtn"_s,
          u"bakBtn"_s, u"lbl_ApplyApp"_s, u"PropsFileOptBtn"_s}},
        {"main image mode",
         [](TOptionsPage& page, bool on) {
             // Index 7 is the last item, "空白不下载", which turns its dependants off; index 6 turns
             // them on.
             page.findChild<QComboBox*>(u"DownLoadImageModeCbb"_s)->setCurrentIndex(on ? 6 : 7);
         },
         {u"ImageDirNameCbb"_s, u"ImageDirNameCbbLbl"_s, u"LogoFailOptionBtn"_s, u"RenameTbiBtn"_s,
          u"LogoOrderOptionBtn"_s}},
    };
    for (const TCase& c : cases) {
        // Off first (the page starts from the defaults, some of them on), then on, then off.
        for (const bool on : {false, true, false}) {
            c.set(Page(), on);
            for (const QString& name : c.dependants) {
                auto* widget = Page().findChild<QWidget*>(name);
                ASSERT_NE(widget, nullptr) << c.name << ": " << name.toStdString();
                // Every dependant must be enabled exactly when the control is on, in all three
                // passes.
                EXPECT_EQ(widget->isEnabled(), on) << c.name << ": " << name.toStdString();
            }
        }
    }
}

TEST_F(OptionsPageTest, LoadingAppliesTheDependentControlsToo)
{
    // With both property kinds off, the interface box and the key edit are disabled even though
    // the interface option itself is on; finish task 4 enables the lapse box.
    m_settings.SetBool(TOption::Isproperty, false);
    m_settings.SetBool(TOption::IsSalePros, false);
    m_settings.SetBool(TOption::IsTbInterface, true);
    m_settings.SetInt(TOption::FinishTask, 4);
    Page().LoadFromSettings();
    EXPECT_FALSE(Find<QWidget>(u"chk_TbInterface"_s)->isEnabled());
    EXPECT_FALSE(Find<QWidget>(u"Edt_Key"_s)->isEnabled());
    EXPECT_TRUE(Find<QWidget>(u"Chk_Lapse"_s)->isEnabled());
    // Loading, even one that changes enabling, never raises the changed flag.
    EXPECT_FALSE(Page().Changed());

    m_settings.SetBool(TOption::Isproperty, true);
    Page().LoadFromSettings();
    // Turning one property kind on enables the key edit, since the interface option was already
    // on.
    EXPECT_TRUE(Find<QWidget>(u"Edt_Key"_s)->isEnabled());
}

TEST_F(OptionsPageTest, DescriptionImageBoxTakesTheReplaceBoxAlong)
{
    for (const auto& [download, replace] :
         {std::pair{u"Chk_DownLoadImage"_s, u"Chk_ReplaceImage"_s},
          std::pair{u"Chk_DownLoadImage_Wap"_s, u"Chk_ReplaceImage_Wap"_s}}) {
        auto* downloadBox = Find<QCheckBox>(download);
        auto* replaceBox = Find<QCheckBox>(replace);
        // Starting from download on and replace off; switching download off then on checks
        // replace, and switching it off again clears it.
        downloadBox->setChecked(true);
        replaceBox->setChecked(false);
        downloadBox->click(); // off
        downloadBox->click(); // on again
        EXPECT_TRUE(replaceBox->isChecked()) << download.toStdString();
        downloadBox->click();
        EXPECT_FALSE(replaceBox->isChecked()) << download.toStdString();
    }
}

TEST_F(OptionsPageTest, LeavingWithChangesAsksAndFollowsTheAnswer)
{
    struct TCase
    {
        const char* name;
        TAnswer answer;
        QString retries;
        bool written;
    };
    const TCase cases[] = {
        {"yes saves first", TAnswer::Yes, u"9"_s, true},
        {"no leaves without saving", TAnswer::No, u"8"_s, false},
    };
    for (const TCase& c : cases) {
        // Each case starts without a settings file and without recorded questions, so existence
        // afterwards shows whether this answer saved.
        QFile::remove(m_file->FilePath());
        m_frontend.questions.clear();
        m_frontend.answer = c.answer;
        // Different values in the two cases make the second typing a change from what the first
        // case saved.
        Type(Edit(u"ListErrorEdit"_s), c.retries);
        Page().ConfirmLeave();
        ASSERT_EQ(m_frontend.questions.size(), 1) << c.name;
        EXPECT_EQ(m_frontend.questions.first(), u"选项已经有更改，是否先保存再跳转？"_s);
        // Both answers clear the flag, so a second ConfirmLeave below asks nothing.
        EXPECT_FALSE(Page().Changed()) << c.name;
        EXPECT_EQ(QFile::exists(m_file->FilePath()), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(Stored().Int(TOption::ListError), c.retries.toInt()) << c.name;
        }

        // Nothing changed since: leaving asks nothing.
        Page().ConfirmLeave();
        EXPECT_EQ(m_frontend.questions.size(), 1) << c.name;
    }
}

TEST_F(OptionsPageTest, RestoreKeepsTheOldFileAsBackupAndShowsTheDefaults)
{
    Type(Edit(u"DBNEdit"_s), u"9"_s);
    ASSERT_TRUE(Page().Save());
    Type(Edit(u"DBNEdit"_s), u"11"_s);

    // Answering No to the restore question leaves the file, the unsaved 11 and the flag as they
    // were.
    m_frontend.answer = TAnswer::No;
    Page().Restore();
    EXPECT_TRUE(QFile::exists(m_file->FilePath()));
    EXPECT_EQ(Edit(u"DBNEdit"_s)->text(), u"11"_s);
    EXPECT_TRUE(Page().Changed());

    m_frontend.answer = TAnswer::Yes;
    // Answering Yes moves the file to the backup path, shows the default 5 in the control and in
    // m_settings, clears the flag and reports the backup's native path.
    Page().Restore();
    EXPECT_EQ(m_frontend.questions.last(), kRestoreQuestionText.toString());
    EXPECT_FALSE(QFile::exists(m_file->FilePath()));
    ASSERT_TRUE(QFile::exists(m_file->BackupPath()));
    EXPECT_EQ(Edit(u"DBNEdit"_s)->text(), u"5"_s);
    EXPECT_EQ(m_settings.Int(TOption::DBThreadNum), 5);
    EXPECT_FALSE(Page().Changed());
    ASSERT_FALSE(m_frontend.messages.isEmpty());
    EXPECT_TRUE(m_frontend.messages.last().startsWith(u"还原成功"_s));
    EXPECT_TRUE(
        m_frontend.messages.last().contains(QDir::toNativeSeparators(m_file->BackupPath())));

    QFile backupFile(m_file->BackupPath());
    ASSERT_TRUE(backupFile.open(QIODevice::ReadOnly));
    // The backup holds the saved 9, not the unsaved 11 that was only typed.
    EXPECT_TRUE(QString::fromUtf8(backupFile.readAll()).contains(u"DBThreadNum=9"_s));
}

TEST_F(OptionsPageTest, RestoreThatCannotMoveTheFileSaysSoAndKeepsTheSettings)
{
    Type(Edit(u"DBNEdit"_s), u"9"_s);
    ASSERT_TRUE(Page().Save());
    // A folder that is not empty stands where the backup goes, so the move fails.
    ASSERT_TRUE(QDir().mkpath(m_file->BackupPath() + u"/keep"_s));

    m_frontend.answer = TAnswer::Yes;
    Type(Edit(u"DBNEdit"_s), u"11"_s);
    // The move fails, so the error message with its code and the support contact is shown and the
    // settings file stays in place.
    Page().Restore();
    ASSERT_FALSE(m_frontend.messages.isEmpty());
    EXPECT_TRUE(m_frontend.messages.last().contains(u"修改选项备份文件名失败，错误代码："_s));
    EXPECT_TRUE(m_frontend.messages.last().endsWith(kSupportContact));
    EXPECT_TRUE(QFile::exists(m_file->FilePath()));
    // The page falls back to the saved values: 9 replaces the typed 11 in memory and in the edit,
    // and the flag is cleared.
    EXPECT_EQ(m_settings.Int(TOption::DBThreadNum), 9);
    EXPECT_EQ(Edit(u"DBNEdit"_s)->text(), u"9"_s);
    EXPECT_FALSE(Page().Changed());
}

TEST_F(OptionsPageTest, SecretsNeverShowInClear)
{
    const QString secret = u"s3cret-value-42"_s;
    // The same text goes into three secret options so every place it could leak can be searched
    // for one string.
    for (TOption option : {TOption::App_Secret, TOption::LoginCookie, TOption::PPassW})
        m_settings.SetText(option, secret);
    Page().LoadFromSettings();

    for (const TOptionDef& def : AllOptions()) {
        if (!def.IsSecret())
            continue;
        auto* edit = qobject_cast<QLineEdit*>(Page().ControlFor(def.id));
        ASSERT_NE(edit, nullptr) << OptionToolTip(def).toStdString();
        // Every secret option's control is a line edit in password mode whose displayed text hides
        // the value.
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << OptionToolTip(def).toStdString();
        EXPECT_FALSE(edit->displayText().contains(secret)) << OptionToolTip(def).toStdString();
    }
    // Beyond the secret edits, every child's tooltip, every label and every line edit's displayed
    // text is searched for the secret.
    for (const QWidget* widget : Page().findChildren<QWidget*>()) {
        EXPECT_FALSE(widget->toolTip().contains(secret)) << widget->objectName().toStdString();
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            EXPECT_FALSE(label->text().contains(secret)) << widget->objectName().toStdString();
        }
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            EXPECT_FALSE(edit->displayText().contains(secret))
                << widget->objectName().toStdString();
        }
    }
}

TEST_F(OptionsPageTest, WindowButtonsStayHiddenUntilTheirWindowIsRegistered)
{
    // Every option button starts hidden, since none has an opener yet.
    for (const TOptionButton& entry : OptionButtons()) {
        auto* button = Find<QPushButton>(entry.Name());
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isHidden()) << entry.Name().toStdString();
    }

    int opened = 0;
    // Setting an opener makes the button visible and its click calls the opener once.
    EXPECT_TRUE(Page().SetWindowOpener(u"Button5"_s, [&] { ++opened; }));
    auto* proxyButton = Find<QPushButton>(u"Button5"_s);
    EXPECT_FALSE(proxyButton->isHidden());
    proxyButton->click();
    EXPECT_EQ(opened, 1);

    // An empty opener hides the button again; an unknown button name is refused with false.
    EXPECT_TRUE(Page().SetWindowOpener(u"Button5"_s, {}));
    EXPECT_TRUE(proxyButton->isHidden());
    EXPECT_FALSE(Page().SetWindowOpener(u"NoSuchBtn"_s, [] {}));
}

TEST_F(OptionsPageTest, TestButtonAsksForTheTestAndWaitsForItsEnd)
{
    auto* testButton = Find<QPushButton>(u"TestBtn"_s);
    EXPECT_TRUE(testButton->isHidden()); // nobody would answer it yet

    QStringList requested;
    // Connecting a receiver to AppKeyTestRequested is, in this test, what makes the button
    // visible.
    QObject::connect(
        &Page(), &TOptionsPage::AppKeyTestRequested, &Page(),
        [&](const QString& key, const QString& secret) { requested << key << secret; });
    EXPECT_FALSE(testButton->isHidden());

    Find<QCheckBox>(u"Chk_Props"_s)->setChecked(true);
    Find<QCheckBox>(u"chk_TbInterface"_s)->setChecked(true);
    // Both the key and the secret are sent trimmed of surrounding spaces.
    Edit(u"Edt_Key"_s)->setText(u" 12345 "_s);
    Edit(u"Edt_Secret"_s)->setText(u" abc "_s);
    ASSERT_TRUE(testButton->isEnabled());
    testButton->click();
    EXPECT_EQ(requested, (QStringList{u"12345"_s, u"abc"_s}));
    // The button stays disabled until AppKeyTestFinished, so a second test cannot be asked while
    // one runs.
    EXPECT_FALSE(testButton->isEnabled());

    Page().AppKeyTestFinished();
    EXPECT_TRUE(testButton->isEnabled());
}

TEST_F(OptionsPageTest, LogKeepingControlsAreHiddenAndKeepSomeShowsTheirDetails)
{
    auto* mode = Find<QComboBox>(u"DownMessageCbb"_s);
    auto* count = Find<QLineEdit>(u"MessClearEdt"_s);
    auto* allWorkers = Find<QCheckBox>(u"chk_messall"_s);
    // The page is shown first because isVisible is false for any child of a hidden window; after
    // showing, false means the control itself is hidden.
    Page().show();
    for (QWidget* widget : std::initializer_list<QWidget*>{mode, count, allWorkers})
        EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
    EXPECT_FALSE(Find<QWidget>(u"PageNumEdit"_s)->isVisible());

    // Index 1 shows the count edit and the all-workers box, and index 0 hides them again; isHidden
    // checks only the widget's own flag.
    mode->setCurrentIndex(1);
    EXPECT_FALSE(count->isHidden());
    EXPECT_FALSE(allWorkers->isHidden());
    mode->setCurrentIndex(0);
    EXPECT_TRUE(count->isHidden());
    EXPECT_TRUE(allWorkers->isHidden());
}

} // namespace
} // namespace shopharvest
