// The description-image and description clean-up windows, driven offscreen through the
// registry the main window uses: each shows the settings' values, saves exactly what was
// edited (the file's other values stay), tells its checks' texts and shows what its model
// makes of the values.
#include <memory>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/desc_windows.h"
#include "app/option_window.h"
#include "app/rule_windows.h"
#include "app/scripted_file_chooser.h"
#include "common/changed_options.h"
#include "common/fake_frontend.h"
#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"

using namespace Qt::StringLiterals;

namespace shopharvest {
namespace {

// "SECTION/key" of an option, as ChangedOptions names it.
QString Named(TOption option)
{
    // Looks the option up in the option table and joins its section's name and its key with a
    // slash, so an expected list built here can be compared directly with what ChangedOptions
    // returns.
    const TOptionDef& def = OptionDef(option);
    return SectionDef(def.section).Name().toString() + u'/' + def.Key().toString();
}

// The names are sorted, so a caller may list the options in any order; every expected list in
// these tests goes through this function before it is compared with ChangedOptions.
QStringList NamedSorted(std::initializer_list<TOption> options)
{
    QStringList names;
    for (const TOption option : options)
        names << Named(option);
    names.sort();
    return names;
}

// A window that only shows itself: stands for windows other families register.
class TStubWindow final : public TOptionWindow
{
public:
    // Passes the name "stub" and empty further arguments to the base window, so the registry can
    // open it under any name it is added with.
    TStubWindow(const TWindowContext& context, QWidget* parent)
        : TOptionWindow(context, u"stub"_s, {}, {}, parent)
    {}

protected:
    // Shows nothing and, below, writes nothing into the settings, so opening or saving this window
    // leaves every option as it was.
    void ShowValues(const TSettings&) override {}
    TStatus ReadValues(TSettings&) override { return {}; }
};

// Each test gets a fresh temporary home holding the settings file and its secret file, an empty
// in-memory TSettings, and a registry that knows only the windows AddDescWindows adds plus any a
// test adds itself.
class DescWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every later path lives under this directory, so a failed creation stops the test before
        // anything touches a real location.
        ASSERT_TRUE(m_home.isValid());
        m_file = std::make_unique<TSettingsFile>(
            m_home.path(), MakeFileSecretStore(SecretFilePath(m_home.path())));
        // The lambda in the context reads this member each time it is called, so windows that
        // derive paths from the save file see the value the fixture holds at that moment.
        m_saveFile = m_home.filePath(u"out/csv0101.csv"_s);
        m_main = std::make_unique<QWidget>();
        m_windows = std::make_unique<TOptionWindows>(
            TWindowContext{
                m_settings, *m_file, m_frontend, m_files, [this] { return m_saveFile; }, {}},
            m_main.get());
        // Registers the description windows under the button names the tests open, such as
        // "DownImageBtn" or "btnOtherOption".
        AddDescWindows(*m_windows);
    }

    void TearDown() override
    {
        // The registry goes first and the parent widget second, both while the settings, file,
        // frontend and chooser that the window context refers to are still alive.
        m_windows.reset();
        m_main.reset();
    }

    // Writes the settings as they are now, so that a save can be compared with them.
    void Store()
    {
        // Writes the in-memory settings to the file; a test compares later saves with what this
        // stores, not with m_settings.
        const TConfigResult<> saved = m_file->Save(m_settings);
        ASSERT_TRUE(saved.Ok()) << saved.ErrorText().toStdString();
    }

    TSettings Stored() const
    {
        // Loading into a fresh TSettings gives what the file holds alone, independent of whatever
        // the windows wrote into m_settings.
        TSettings stored;
        const TConfigResult<> loaded = m_file->Load(stored);
        EXPECT_TRUE(loaded.Ok()) << loaded.ErrorText().toStdString();
        return stored;
    }

    TOptionWindow* Open(const QString& name)
    {
        // Opening is expected to succeed; the window is then fetched by the same name, and only
        // the first test asserts that the result is not null.
        EXPECT_TRUE(m_windows->Open(name)) << name.toStdString();
        return m_windows->Window(name);
    }

    template <typename TWidget> static TWidget* Find(QWidget* window, const QString& name)
    {
        // Searches all descendants by object name, so a widget nested in rows or group boxes is
        // found the same way; a missing one is reported with its name.
        auto* widget = window->findChild<TWidget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    static void Click(QWidget* window, const QString& button)
    {
        // click() emits the button's clicked signal at once, so the save or browse has finished
        // when this returns.
        Find<QPushButton>(window, button)->click();
    }

    QTemporaryDir m_home;
    TSettings m_settings;
    // Collects the texts the windows show to the user; tests clear it before an action to check
    // exactly which messages that action produced.
    test::TFakeFrontend m_frontend;
    // Answers folder and file prompts from its answers list instead of showing a dialog.
    TScriptedFileChooser m_files;
    std::unique_ptr<TSettingsFile> m_file;
    // The save file whose name and location the image-folder and replace previews are derived
    // from.
    QString m_saveFile;
    std::unique_ptr<QWidget> m_main;
    // Parented to m_main; it creates each window when it is first opened and hands back the same
    // one afterwards.
    std::unique_ptr<TOptionWindows> m_windows;
};

TEST_F(DescWindowsTest, EachButtonOpensItsWindowUnderItsCaption)
{
    // Pairs each registry name with the title its window must carry; the relay window's title
    // comes from its form so that text is kept in one place.
    const struct
    {
        QString name;
        QString caption;
    } cases[] = {
        {u"DownImageBtn"_s, u"宝贝描述图片 下载范围"_s},
        {u"DownImageBtn_Wap"_s, u"手机端宝贝详情图片 下载范围"_s},
        {u"DownImageOptionBtn"_s, u"宝贝描述图片 其它选项"_s},
        {u"DownImageOptionBtn_Wap"_s, u"手机端宝贝详情图片 其它选项"_s},
        {u"SaveImageBtn"_s, u"宝贝描述图片 保存选项"_s},
        {u"SaveImageBtn_Wap"_s, u"手机端宝贝详情图片 保存选项"_s},
        {u"DescFailOptionBtn"_s, u"宝贝描述图片 下载失败选项"_s},
        {u"DescFailOptionBtn_Wap"_s, u"手机端宝贝详情图片 下载失败选项"_s},
        {u"ReplaceOptionBtn"_s, u"替换宝贝描述图片链接选项"_s},
        {u"ReplaceOptionBtn_Wap"_s, u"替换手机端宝贝详情图片链接选项"_s},
        {u"DeleteImageBtn"_s, u"宝贝描述图片 删除图片"_s},
        {u"btn1"_s, u"手机端详情图片 删除图片"_s},
        {u"btnOtherOption"_s, u"宝贝描述其它选项设置"_s},
        {u"ImageJumpOption"_s, TImageJumpForm::Caption()},
    };
    // Each window is rejected before the next is opened, so only one window is visible at a time
    // and none is saved.
    for (const auto& c : cases) {
        TOptionWindow* window = Open(c.name);
        ASSERT_NE(window, nullptr) << c.name.toStdString();
        EXPECT_EQ(window->windowTitle(), c.caption) << c.name.toStdString();
        EXPECT_TRUE(window->isVisible()) << c.name.toStdString();
        window->reject();
    }
}

// The range windows and their twins: one class each, the twins in wireless mode.
struct TRangeCase
{
    // The registry name the window is opened under; it is also used as the trace label.
    const char* name;
    // Download and Removal are the two window classes; the twins share a class and differ only in
    // the wireless flag.
    TImageRangeWindow window;
    bool wireless;
    TOption keywordMode, imageSpaceMode, png, endNumber;
    // For the download cases this repeats keywordMode, so adding it to the expected changes would
    // only list the same option twice.
    TOption byRules; // the removal window's first switch; keywordMode where there is none
    // The word list shown in the KeyWordListMemo box, one word per line.
    TWordList keywords;
};

// Four cases: the description and wireless twins of the download range, then the same two of the
// removal range.
const TRangeCase kRangeCases[] = {
    {"DownImageBtn", TImageRangeWindow::Download, false, TOption::DLImageKeyWord,
     TOption::DLImageTaobao, TOption::DownLoadImageType_png, TOption::DLImageENum,
     TOption::DLImageKeyWord, TWordList::ImageFilterList},
    {"DownImageBtn_Wap", TImageRangeWindow::Download, true, TOption::DLImageKeyWord_Wap,
     TOption::DLImageTaobao_Wap, TOption::DownLoadImageType_Wap_png, TOption::DLImageENum_Wap,
     TOption::DLImageKeyWord_Wap, TWordList::ImageFilterList_Wap},
    {"DeleteImageBtn", TImageRangeWindow::Removal, false, TOption::DelImageKeyWord,
     TOption::DelImageTaobao, TOption::DeleteImageType_png, TOption::DelImageENum,
     TOption::DeleteImageOpen, TWordList::ImageDeleteList},
    {"btn1", TImageRangeWindow::Removal, true, TOption::DelImageKeyWord_Wap,
     TOption::DelImageTaobao_Wap, TOption::DeleteImageType_Wap_png, TOption::DelImageENum_Wap,
     TOption::DeleteImageOpen_Wap, TWordList::ImageDeleteList_Wap},
};

TEST_F(DescWindowsTest, RangeWindowsShowTheirValuesAndSaveExactlyTheEditedOnes)
{
    for (const TRangeCase& c : kRangeCases) {
        SCOPED_TRACE(c.name);
        // The combos of the two classes carry different prefixes, "cbbDLImage" or "cbbDelImage",
        // so the expected object names are built from this prefix.
        const bool download = c.window == TImageRangeWindow::Download;
        const QString prefix = download ? u"cbbDLImage"_s : u"cbbDelImage"_s;
        // Settings are reset for each case, so what an earlier case saved cannot show up in this
        // one's before or after.
        m_settings = TSettings();
        m_settings.SetInt(c.keywordMode, 1);
        m_settings.SetInt(c.endNumber, 4);
        m_settings.SetList(c.keywords, {u"logo"_s, u"banner"_s});
        // The values are stored and read back, so before is exactly what the window loads and what
        // its save is compared with.
        Store();
        const TSettings before = Stored();

        TOptionWindow* window = Open(QString::fromLatin1(c.name));
        // The model is loaded from the same values, so the checks below test that the window shows
        // what the model makes of them rather than fixed numbers.
        const TImageRangeForm shown = TImageRangeForm::Load(before, c.window, c.wireless);
        auto* keywordMode = Find<QComboBox>(window, prefix + u"KeyWord"_s);
        auto* memo = Find<QPlainTextEdit>(window, u"KeyWordListMemo"_s);
        EXPECT_EQ(keywordMode->currentIndex(), shown.keywordMode);
        EXPECT_EQ(keywordMode->currentText(), u"包含输入框关键词的图片"_s);
        EXPECT_EQ(Find<QSpinBox>(window, u"edtEndNum"_s)->value(), shown.rangeEnd.number);
        EXPECT_EQ(Find<QComboBox>(window, u"cbbEndSide"_s)->currentText(),
                  TImageRangeForm::SideItems().value(shown.rangeEnd.fromBack ? 1 : 0));
        // The two stored words appear one per line in the given order.
        EXPECT_EQ(memo->toPlainText(), u"logo\nbanner"_s);
        EXPECT_TRUE(memo->isEnabled());
        // The link combo belongs to the description only.
        EXPECT_EQ(Find<QComboBox>(window, prefix + u"Link"_s)->isHidden(), c.wireless);
        // Only the removal window has the on/off switch; the download window must not create it at
        // all.
        EXPECT_EQ(window->findChild<QCheckBox*>(u"chkDeleteImageOpen"_s) != nullptr, !download);

        // The memo and its buttons follow the keyword mode.
        keywordMode->setCurrentIndex(0);
        EXPECT_FALSE(memo->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(window, u"KeyWordListImport"_s)->isEnabled());
        keywordMode->setCurrentIndex(2);
        EXPECT_TRUE(memo->isEnabled());

        Find<QComboBox>(window, prefix + u"Taobao"_s)->setCurrentIndex(1);
        Find<QCheckBox>(window, u"chkPng"_s)->setChecked(false);
        // The list goes from logo/banner to logo/qr, which the check of after.List below confirms
        // on disk.
        memo->setPlainText(u"logo\nqr"_s);
        if (!download)
            Find<QCheckBox>(window, u"chkDeleteImageOpen"_s)->setChecked(true);
        // Cleared so that the only message checked is the one the save itself shows.
        m_frontend.messages.clear();
        Click(window, u"btnSave"_s);

        EXPECT_EQ(m_frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
        EXPECT_FALSE(window->isVisible());
        const TSettings after = Stored();
        // The end number of 4 was not touched, so it must not be among the changes; the PNG box
        // was shown checked, so clearing it is a change.
        QStringList expected = NamedSorted({c.keywordMode, c.imageSpaceMode, c.png});
        if (!download)
            expected = NamedSorted({c.keywordMode, c.imageSpaceMode, c.png, c.byRules});
        EXPECT_EQ(ChangedOptions(before, after), expected);
        EXPECT_EQ(after.Int(c.keywordMode), 2);
        EXPECT_EQ(after.Int(c.imageSpaceMode), 1);
        EXPECT_FALSE(after.Bool(c.png));
        EXPECT_EQ(after.List(c.keywords), (QStringList{u"logo"_s, u"qr"_s}));
        // The window also wrote its values into the in-memory settings, which must now equal what
        // was saved.
        EXPECT_EQ(after, m_settings);
    }
}

TEST_F(DescWindowsTest, RangeNumbersCountedFromOneSideStayInOrderAsTheModelKeepsThem)
{
    // End side 0 means both numbers count from the front, which is the case the model's ordering
    // applies to here.
    TOptionWindow* window = Open(u"DownImageBtn"_s);
    auto* beginNumber = Find<QSpinBox>(window, u"edtBeginNum"_s);
    auto* endNumber = Find<QSpinBox>(window, u"edtEndNum"_s);
    Find<QComboBox>(window, u"cbbEndSide"_s)->setCurrentIndex(0);
    // From here on the begin box starts at whatever the window shows and the end box at 5.
    endNumber->setValue(5);

    const struct
    {
        bool begin;
        int typed;
    } edits[] = {{true, 7}, {true, 3}, {false, 2}, {false, 9}};
    for (const auto& edit : edits) {
        // The model starts from the boxes' present numbers before each edit, so the window's
        // correction after the typed value must equal what the model's edit does.
        TImageRangeForm model;
        model.rangeBegin = {false, beginNumber->value()};
        model.rangeEnd = {false, endNumber->value()};
        if (edit.begin) {
            model.EditBeginNumber(edit.typed);
            beginNumber->setValue(edit.typed);
        } else {
            model.EditEndNumber(edit.typed);
            endNumber->setValue(edit.typed);
        }
        EXPECT_EQ(beginNumber->value(), model.rangeBegin.number) << edit.typed;
        EXPECT_EQ(endNumber->value(), model.rangeEnd.number) << edit.typed;
        // Whatever the edit, the begin never ends up above the end.
        EXPECT_LE(beginNumber->value(), endNumber->value()) << edit.typed;
    }
}

TEST_F(DescWindowsTest, OtherOptionsTwinsShowTheirBoxesAndFollowTheSizeBox)
{
    const struct
    {
        const char* name;
        bool wireless;
    } cases[] = {{"DownImageOptionBtn", false}, {"DownImageOptionBtn_Wap", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings = TSettings();
        Store();
        const TSettings before = Stored();
        TOptionWindow* window = Open(QString::fromLatin1(c.name));
        const TDescImageOptionForm shown = TDescImageOptionForm::Load(before, c.wireless);

        // The wireless twin hides the guard-image and width/height boxes; the copy-title box is
        // checked with isVisibleTo because it counts as not visible when one of its parents is
        // hidden as well.
        EXPECT_EQ(Find<QCheckBox>(window, u"chkGuardImage"_s)->isHidden(), c.wireless);
        EXPECT_EQ(Find<QCheckBox>(window, u"chkCopyTitleImage"_s)->isVisibleTo(window),
                  !c.wireless);
        EXPECT_EQ(Find<QCheckBox>(window, u"chkDelImgWidthHeight"_s)->isHidden(), c.wireless);
        auto* fitSize = Find<QCheckBox>(window, u"chkImageSize"_s);
        auto* maxWidth = Find<QSpinBox>(window, u"edtMaxWidth"_s);
        EXPECT_EQ(fitSize->isChecked(), shown.fitSize);
        EXPECT_EQ(maxWidth->value(), shown.range.maxWidth);
        EXPECT_EQ(maxWidth->isEnabled(), shown.SizeBoxesEnabled());

        // Inverting the fit-size box disables or enables the size boxes and the out-of-size box
        // opposite to it, as the model's SizeBoxesEnabled would.
        fitSize->setChecked(!shown.fitSize);
        EXPECT_EQ(maxWidth->isEnabled(), !shown.fitSize);
        EXPECT_EQ(Find<QCheckBox>(window, u"chkDelOutSize"_s)->isEnabled(), !shown.fitSize);

        // A preset fills the quality box with the model's value.
        auto* presets = Find<QComboBox>(window, u"cbbImageQuality"_s);
        TDescImageOptionForm model = shown;
        model.ChooseQuality(3);
        // A programmatic setCurrentIndex does not emit Qt's activated signal, which fires only on
        // user choice, so the test emits it itself to make the window apply preset 3.
        presets->setCurrentIndex(3);
        emit presets->activated(3);
        EXPECT_EQ(Find<QSpinBox>(window, u"edtImageQuality"_s)->value(), model.quality);

        // A ratio below 1 is refused with the model's text; the window stays open.
        auto* ratio = Find<QDoubleSpinBox>(window, u"edtImageScale"_s);
        ratio->setValue(0.5);
        // A model that is default apart from the ratio of 0.5 gives the refusal text; the window
        // must show that text, stay open and leave the file unchanged.
        TDescImageOptionForm refused;
        refused.ratioLimit = 0.5;
        m_frontend.messages.clear();
        Click(window, u"btnSave"_s);
        EXPECT_EQ(m_frontend.messages, QStringList{refused.Check().ErrorText()});
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Stored(), before);

        // A ratio of 2.5 passes the check, and together with the width of 640 the save goes
        // through and closes the window.
        ratio->setValue(2.5);
        maxWidth->setValue(640);
        Click(window, u"btnSave"_s);
        EXPECT_FALSE(window->isVisible());
        const TSettings after = Stored();
        using enum TOption;
        // Picks the description option or its wireless twin, so one expected list serves both
        // cases.
        const auto pick = [&c](TOption description, TOption wap) {
            return c.wireless ? wap : description;
        };
        // Five options change: the flipped fit-size box, the preset and the quality it filled in,
        // the ratio and the width.
        EXPECT_EQ(
            ChangedOptions(before, after),
            NamedSorted({pick(UDImageSize, UDImageSize_Wap),
                         pick(ImageQualitySel, ImageQualitySel_Wap),
                         pick(ImageQuality, ImageQuality_Wap), pick(ImageScale, ImageScale_Wap),
                         pick(UDMaxWidth, UDMaxWidth_Wap)}));
        // Read back through the model, so the checks use the same conversion the window applies on
        // load.
        const TDescImageOptionForm saved = TDescImageOptionForm::Load(after, c.wireless);
        EXPECT_EQ(saved.range.maxWidth, 640);
        EXPECT_DOUBLE_EQ(saved.ratioLimit, 2.5);
        EXPECT_EQ(saved.quality, model.quality);
    }
}

TEST_F(DescWindowsTest, FailureWindowShowsTheBoxesOfEachModeAndSavesItsKeys)
{
    TOptionWindow* window = Open(u"DescFailOptionBtn_Wap"_s);
    auto* mode = Find<QComboBox>(window, u"FailDownloadCbb"_s);
    // Nothing has been stored yet, so the wireless window shows the defaults held in m_settings.
    EXPECT_EQ(mode->currentIndex(), TDescImageFailForm::Load(m_settings, true).failMode);
    // For every mode the retry row, the delete-HTML box and the try row must be shown exactly when
    // the model says so.
    for (int choice = 0; choice < mode->count(); ++choice) {
        mode->setCurrentIndex(choice);
        TDescImageFailForm model;
        model.failMode = choice;
        EXPECT_EQ(!Find<QWidget>(window, u"RetryRow"_s)->isHidden(), model.ShowsRetryBox());
        EXPECT_EQ(!Find<QCheckBox>(window, u"chkDeleteHtml"_s)->isHidden(),
                  model.ShowsDeleteHtmlBox());
        EXPECT_EQ(!Find<QWidget>(window, u"TryRow"_s)->isHidden(), model.ShowsTryBoxes());
    }
    // Rejecting closes the wireless window without saving, before the defaults are stored for the
    // description window.
    window->reject();

    Store();
    const TSettings before = Stored();
    window = Open(u"DescFailOptionBtn"_s);
    mode = Find<QComboBox>(window, u"FailDownloadCbb"_s);
    // With defaults the description window shows this mode text and a repeat count of 5.
    EXPECT_EQ(mode->currentText(), u"重新下载，仍失败删除"_s);
    EXPECT_EQ(Find<QSpinBox>(window, u"TryRepeatTimesEdt"_s)->value(), 5);
    mode->setCurrentIndex(2);
    Find<QCheckBox>(window, u"chkDeleteHtml"_s)->setChecked(false);
    Click(window, u"btnSave"_s);
    // Mode 2 and the unchecked delete-HTML box are the only changes; the repeat count and the
    // other keys stay as stored.
    EXPECT_EQ(ChangedOptions(before, Stored()),
              NamedSorted({TOption::FailDownLoad, TOption::DeleteHtml}));
    EXPECT_EQ(Stored().Int(TOption::FailDownLoad), 2);
}

TEST_F(DescWindowsTest, SaveWindowShowsWhereImagesGoAndChecksThePath)
{
    const QString base = m_home.filePath(u"images"_s);
    m_settings.SetText(TOption::DescImagePath_Wap, base);
    Store();
    const TSettings before = Stored();
    // Registered before the window opens, so the rename button has a window under this name to
    // open.
    m_windows->Add(kRenameFolderTitleWapWindow.toString(),
                   [](const TWindowContext& context, QWidget* parent) -> TOptionWindow* {
                       return new TStubWindow(context, parent);
                   });
    TOptionWindow* window = Open(u"SaveImageBtn_Wap"_s);
    auto* path = Find<QLineEdit>(window, u"DescImagePathEdt"_s);
    auto* folder = Find<QComboBox>(window, u"ImagefolderSelectCmb"_s);
    auto* subfolder = Find<QComboBox>(window, u"ImageSubfolderCmb"_s);
    auto* line = Find<QLineEdit>(window, u"ImagePathLine"_s);
    auto* rename = Find<QPushButton>(window, u"RenameTitleBtn"_s);
    EXPECT_EQ(path->text(), base);
    EXPECT_TRUE(line->isReadOnly());

    // Every pair of folder and subfolder choices is compared with a model loaded from the stored
    // values and given the same pair.
    for (int choice = 0; choice < folder->count(); ++choice) {
        for (int sub = 0; sub < subfolder->count(); ++sub) {
            folder->setCurrentIndex(choice);
            subfolder->setCurrentIndex(sub);
            TSaveImageForm model = TSaveImageForm::Load(before, true);
            model.folderChoice = choice;
            model.subfolder = sub;
            // The read-only path line shows where the images would go for this pair, which the
            // model derives from the save file's path.
            EXPECT_EQ(line->text(), model.PathLine(m_saveFile)) << choice << ' ' << sub;
            EXPECT_EQ(Find<QLabel>(window, u"ImagefolderHintLbl"_s)->text(), model.FolderHint());
            EXPECT_EQ(Find<QLabel>(window, u"ImageSubfolderHintLbl"_s)->text(),
                      model.SubfolderHint());
            EXPECT_EQ(Find<QLineEdit>(window, u"DescImagefolderEdt"_s)->isEnabled(),
                      model.FolderNameEnabled());
            EXPECT_EQ(rename->isEnabled(), model.RenameTitleEnabled());
        }
    }

    // The title button opens the folder titles' window of the same variant.
    subfolder->setCurrentIndex(0);
    rename->click();
    EXPECT_TRUE(m_windows->Window(kRenameFolderTitleWapWindow.toString())->isVisible());
    m_windows->Window(kRenameFolderTitleWapWindow.toString())->reject();

    // An emptied box gets the stored path back; a bad path is told.
    path->clear();
    // When editing finishes on an empty box, the window puts the stored path back.
    emit path->editingFinished();
    EXPECT_EQ(path->text(), base);
    m_frontend.messages.clear();
    // A relative path is answered with the model's bad-path message.
    path->setText(u"relative/pics"_s);
    emit path->editingFinished();
    EXPECT_EQ(m_frontend.messages, QStringList{TSaveImageForm::BadPathMessage()});

    // Browsing puts the chosen folder into the box.
    const QString chosen = m_home.filePath(u"chosen"_s);
    QDir().mkpath(chosen);
    // The scripted chooser answers the next folder prompt with this existing folder.
    m_files.answers = {chosen};
    Click(window, u"BrowseBtn"_s);
    EXPECT_EQ(path->text(), chosen);

    // Folder choice 4 enables the folder name box, which is then filled with "pics".
    folder->setCurrentIndex(4);
    Find<QLineEdit>(window, u"DescImagefolderEdt"_s)->setText(u"pics"_s);
    subfolder->setCurrentIndex(1);
    m_frontend.messages.clear();
    Click(window, u"btnSave"_s);
    EXPECT_EQ(m_frontend.messages, QStringList{kSaveSettingsDoneText.toString()});
    const TSettings after = Stored();
    using enum TOption;
    // Four keys change: the browsed path, the folder choice, the folder name and the subfolder.
    EXPECT_EQ(ChangedOptions(before, after),
              NamedSorted({DescImagePath_Wap, DescImagefolderSelect_Wap, DescImagefolder_Wap,
                           ImageSubfolder_Wap}));
    EXPECT_EQ(after.Text(DescImagePath_Wap), chosen);
    EXPECT_EQ(after.Text(DescImagefolder_Wap), u"pics"_s);
}

TEST_F(DescWindowsTest, ReplaceWindowPreviewsTheModelsAddressesAndNeedsAWebSpace)
{
    Store();
    const TSettings before = Stored();
    for (const char* name : {"ReplaceOptionBtn", "ReplaceOptionBtn_Wap"}) {
        SCOPED_TRACE(name);
        // The wireless twin is recognised by its "_Wap" suffix.
        const bool wireless = QByteArrayView(name).endsWith("_Wap");
        TOptionWindow* window = Open(QString::fromLatin1(name));
        auto* type = Find<QComboBox>(window, u"ReplaceTypeCbb"_s);
        auto* address = Find<QLineEdit>(window, u"ReplaceAddrEdt"_s);
        // Builds the model from the combo and the address box as they are now and checks that all
        // three preview lines show its preview, derived from the in-memory settings and the save
        // file.
        const auto previewed = [&] {
            const TReplaceOptionForm::TPreview preview =
                TReplaceOptionForm{wireless, type->currentIndex(), address->text()}.Preview(
                    m_settings, m_saveFile);
            EXPECT_EQ(Find<QLineEdit>(window, u"PreviewSourceLine"_s)->text(), preview.source);
            EXPECT_EQ(Find<QLineEdit>(window, u"PreviewReplacedLine"_s)->text(), preview.replaced);
            EXPECT_EQ(Find<QLineEdit>(window, u"PreviewPathLine"_s)->text(), preview.path);
        };
        // Type 0 needs no address, so the address box starts disabled.
        EXPECT_EQ(type->currentIndex(), 0);
        EXPECT_FALSE(address->isEnabled());
        previewed();

        type->setCurrentIndex(1);
        EXPECT_TRUE(address->isEnabled());
        address->clear();
        // QLineEdit emits textEdited only on user edits, so after a programmatic clear the test
        // emits it itself to make the window update.
        emit address->textEdited(QString());
        m_frontend.messages.clear();
        // Type 1 with an empty address is refused with a message, and the window stays open.
        Click(window, u"btnSave"_s);
        EXPECT_EQ(m_frontend.messages, QStringList{u"请输入域名空间文件夹地址"_s});
        EXPECT_TRUE(window->isVisible());

        address->setText(u"http://img.example.com/shop"_s);
        emit address->textEdited(address->text());
        previewed();
        // Finishing the edit appends a trailing slash to the address, and the preview follows that
        // text too.
        emit address->editingFinished();
        EXPECT_EQ(address->text(), u"http://img.example.com/shop/"_s);
        previewed();
        Click(window, u"btnSave"_s);
        EXPECT_FALSE(window->isVisible());
    }
    using enum TOption;
    const TSettings after = Stored();
    // Both twins saved type 1 with an address, so each twin's type and address keys change.
    EXPECT_EQ(ChangedOptions(before, after),
              NamedSorted({ReplaceType, ReplaceAddr, ReplaceType_Wap, ReplaceAddr_Wap}));
    EXPECT_EQ(after.Text(ReplaceAddr_Wap), u"http://img.example.com/shop/"_s);
}

TEST_F(DescWindowsTest, RelayBoxWithoutARelayPageAsksForOneAndStaysCheckedOnlyOnceItIsSet)
{
    Store();
    TOptionWindow* window = Open(u"btnOtherOption"_s);
    auto* relay = Find<QCheckBox>(window, u"chkImageLinkJump"_s);
    EXPECT_FALSE(relay->isChecked());

    // Closed without a relay page: the box goes back.
    m_frontend.messages.clear();
    // Checking the box with no relay page set shows the missing-relay message and opens the relay
    // window.
    relay->click();
    EXPECT_EQ(m_frontend.messages, QStringList{TDescOptionForm::RelayMissingMessage()});
    TOptionWindow* jump = m_windows->Window(kImageJumpWindow.toString());
    ASSERT_NE(jump, nullptr);
    EXPECT_TRUE(jump->isVisible());
    // Rejecting the relay window without a page unchecks the box again.
    jump->reject();
    EXPECT_FALSE(relay->isChecked());

    // Saved with one: the box stays.
    relay->click();
    ASSERT_TRUE(jump->isVisible());
    Find<QLineEdit>(jump, u"ImageJumpSiteEdt"_s)->setText(u"www.relay.example"_s);
    Find<QLineEdit>(jump, u"ImageJumpFileEdt"_s)->setText(u"go.php"_s);
    // Saving a site and a file in the relay window closes it and leaves the box checked.
    Click(jump, u"btnSave"_s);
    EXPECT_FALSE(jump->isVisible());
    EXPECT_TRUE(relay->isChecked());

    // Now configured: no notice, no window.
    relay->click();
    EXPECT_FALSE(relay->isChecked());
    m_frontend.messages.clear();
    relay->click();
    EXPECT_TRUE(m_frontend.messages.isEmpty());
    EXPECT_FALSE(jump->isVisible());
    EXPECT_TRUE(relay->isChecked());
}

TEST_F(DescWindowsTest, DescriptionOptionsShowAndSaveTheirSwitchesAndWidths)
{
    // The width source of 800 is stored, while the destination keeps its default, which the window
    // shows as 750.
    m_settings.SetBool(TOption::DeleteWangLink, true);
    m_settings.SetInt(TOption::ImageChangeWidth_Source, 800);
    Store();
    const TSettings before = Stored();
    TOptionWindow* window = Open(u"btnOtherOption"_s);
    EXPECT_TRUE(Find<QCheckBox>(window, u"chkDeleteWangLink"_s)->isChecked());
    // The Flash-link box is checked although only the Wang-link option was set, so it shows its
    // default.
    EXPECT_TRUE(Find<QCheckBox>(window, u"chkDeleteFlashLink"_s)->isChecked());
    EXPECT_EQ(Find<QCheckBox>(window, u"chkDeleteTableTag"_s)->text(),
              u"删除所有TABLE标签(宝贝描述源代码里面的表格标签)"_s);
    EXPECT_EQ(Find<QSpinBox>(window, u"edtImageChangeWidthSource"_s)->value(), 800);
    EXPECT_EQ(Find<QSpinBox>(window, u"edtImageChangeWidthDest"_s)->value(), 750);

    Find<QCheckBox>(window, u"chkDeleteTableTag"_s)->setChecked(true);
    Find<QCheckBox>(window, u"chkImageChangeWidth"_s)->setChecked(true);
    Find<QSpinBox>(window, u"edtImageChangeWidthDest"_s)->setValue(700);
    Click(window, u"btnSave"_s);
    using enum TOption;
    const TSettings after = Stored();
    // Three keys change: the table-tag switch, the width switch and the destination width of 700;
    // the source width of 800 stays.
    EXPECT_EQ(ChangedOptions(before, after),
              NamedSorted({DeleteTableTag, ImageChangeWidth, ImageChangeWidth_Dest}));
    EXPECT_EQ(after.Int(ImageChangeWidth_Dest), 700);
}

TEST_F(DescWindowsTest, RelayWindowKeepsItsExamplesOutOfTheValuesAndShowsTheRewrite)
{
    Store();
    const TSettings before = Stored();
    TOptionWindow* window = Open(kImageJumpWindow.toString());
    auto* site = Find<QLineEdit>(window, u"ImageJumpSiteEdt"_s);
    auto* file = Find<QLineEdit>(window, u"ImageJumpFileEdt"_s);
    auto* example = Find<QLabel>(window, u"ImageJumpExampleLbl"_s);
    EXPECT_TRUE(site->text().isEmpty());
    // The examples are only placeholder texts; the boxes themselves start empty, and so does the
    // example label.
    EXPECT_EQ(site->placeholderText(), TImageJumpForm::SiteExample());
    EXPECT_EQ(file->placeholderText(), TImageJumpForm::FileExample());
    EXPECT_TRUE(example->text().isEmpty());

    // Untouched boxes save nothing of their examples.
    Click(window, u"btnSave"_s);
    EXPECT_TRUE(ChangedOptions(before, Stored()).isEmpty());

    // The save closed the window, so it is opened again; the same boxes are used since the
    // registry hands back the same window.
    window = Open(kImageJumpWindow.toString());
    site->setText(u"relay.example"_s);
    file->setText(u"jump.php"_s);
    // Once both boxes are filled, the label shows the rewrite the model builds from them.
    EXPECT_EQ(example->text(),
              (TImageJumpForm{false, u"relay.example"_s, u"jump.php"_s}).Example());
    EXPECT_FALSE(example->text().isEmpty());

    // A site containing a space fails the model's check; its error text is shown and the window
    // stays open.
    site->setText(u"relay example"_s);
    m_frontend.messages.clear();
    Click(window, u"btnSave"_s);
    EXPECT_EQ(m_frontend.messages,
              QStringList{
                  (TImageJumpForm{false, u"relay example"_s, u"jump.php"_s}).Check().ErrorText()});
    EXPECT_TRUE(window->isVisible());
}

} // namespace
} // namespace shopharvest
