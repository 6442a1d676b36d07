/*
 * Builds and runs the main window: an address box and run buttons over a grid of the stored item
 * rows, a log tab plus one tab per item worker, an options tab, a status-bar progress display and
 * a tray icon. Button clicks go to the run controller, and its signals come back to refresh the
 * grid, logs, tabs and progress. kControlTable sets which controls each run state enables. Grid
 * reads are throttled while a job runs, and start-up has to call ShowLoadedSettings before
 * ShowOpenedList, because box edits only touch the store once m_ready is true. Closing may save,
 * ask, minimise to the tray or stop a running job.
 */
#include "app/main_window.h"

#include <algorithm>
#include <array>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/add_items_dialog.h"
#include "app/export_actions.h"
#include "app/file_chooser.h"
#include "app/finish_tasks.h"
#include "app/finish_windows.h"
#include "app/item_grid_model.h"
#include "app/login_window.h"
#include "app/option_window.h"
#include "app/option_window_list.h"
#include "app/options_layout.h"
#include "app/options_page.h"
#include "app/sound_player.h"
#include "app/system_actions.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "engine/fetch_settings.h"
#include "sources/list_extraction.h"
#include "jobs/open_platform_check.h"
#include "jobs/run_controller.h"
#include "jobs/settings_save.h"
#include "store/item_store.h"
#include "store/store_messages.h"
#include "support/messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = QStringLiteral("ShopHarvest " SHOPHARVEST_VERSION);
const QString kSignature = u" 星禾软件出品"_s;
const QString kPauseCaption = u"&P暂停"_s;
const QString kContinueCaption = u"&H继续"_s;
const QString kWorkerTabPrefix = u"线程 "_s;
const QString kRunningMark = u"..."_s;
const QString kTrayBalloon = u"提示！已经最小化到这里。"_s;
const QString kForceQuitQuestion =
    u"程序正在下载，是否强制退出？\r\n\r\n选是：中止下载并退出！\r\n\r\n"
    u"选否：不退出继续下载。"_s;
const QString kDownloadModeQuestion =
    u"仅下载一页的所有宝贝，如果需要全店(全部)下载请别选择该功能！确定选择吗？"_s;
// While a job runs the grid is read again at most this often.
constexpr int kGridRefreshMs = 300;
// How long a tray balloon stays up, in milliseconds; used for the minimise notice and the job-end
// notice.
constexpr int kTrayBalloonMs = 10000;

// The controls of the run states: enabled, disabled, or left as the state before left them.
enum TControlState : quint8
{
    // E and D set a control to enabled or disabled, or, for a QLineEdit, to editable or read-only.
    // Kept leaves whatever the previous state set.
    E,
    D,
    Kept
};
// One row of kControlTable: a control's object name and its wanted state in each of the five run
// states.
struct TControlRow
{
    // An object name, set with setObjectName, that ApplyRunState looks up among the window's
    // descendants with findChild; a row whose name matches no object is skipped.
    const char* name;
    // idle, listing, downloading, paused while listing, paused while downloading
    std::array<TControlState, 5> states;
};
// For the boxes, E means editable and D read-only.
constexpr TControlRow kControlTable[] = {
    {"Chk_DownloadMode", {E, D, Kept, D, Kept}},
    {"DownListBtn", {E, D, D, D, D}},
    {"AddBtn", {E, D, D, E, E}},
    {"ClearBtn", {E, D, D, E, E}},
    {"DownBabyBtn", {E, D, D, D, D}},
    {"PauseBtn", {D, E, E, E, E}},
    {"StopBtn", {D, E, E, E, E}},
    {"EdtSaveFile", {E, D, D, Kept, Kept}},
    {"KeyEdt", {E, Kept, D, Kept, Kept}},
    {"DeleteBabyMI", {E, D, D, E, E}},
    {"DeleteRepeatBabyNameMI", {E, D, D, E, E}},
    {"DeleteRepeatBabyLinkMI", {E, D, D, E, E}},
};

// Buttons get object names so that kControlTable rows can find them by name.
QPushButton* NamedButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The folder part of a save-file path as typed, with either separator.
QString SaveFileFolder(const QString& saveFile)
{
    // The later of the two separators decides the folder, so both forms work:
    // "D:\\items\\list.csv" gives "D:\\items", and "out/a.csv" gives "out". A bare name such as
    // "list.csv" has no separator and gives the current directory.
    const qsizetype slash = std::max(saveFile.lastIndexOf(u'/'), saveFile.lastIndexOf(u'\\'));
    return slash < 0 ? QDir::currentPath() : saveFile.left(slash);
}

// Removes one trailing running mark, so "线程 2..." becomes "线程 2"; a caption without the mark comes
// back unchanged.
QString StripRunningMark(QString caption)
{
    if (caption.endsWith(kRunningMark))
        caption.chop(kRunningMark.size());
    return caption;
}

} // namespace

TMainFrm::TMainFrm(TFrontend& frontend, TFileChooser& files, TItemStore& store, TSettings& settings,
                   const TSettingsFile& settingsFile, QString dataFolder,
                   std::unique_ptr<TRunController> controller, QWidget* parent)
    : QMainWindow(parent), m_frontend(frontend), m_files(files), m_store(store),
      m_settings(settings), m_settingsFile(settingsFile), m_dataFolder(std::move(dataFolder)),
      m_controller(std::move(controller))
{
    setObjectName(u"TMainFrm"_s);
    setWindowTitle(kCaption);
    // The model must exist before CreateControls, which hands it to the grid view; it reads the
    // store's item list.
    m_gridModel = new TItemGridModel(store.List(), this);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    // The single-shot timer performs the deferred grid read that ScheduleGridRefresh queues while
    // reads are throttled.
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { ReloadGrid(false); });
    // closeEvent calls this prompt; std::nullopt, returned when the close-tips dialog is not
    // accepted, cancels the close.
    m_closeTipsPrompt = [this](bool minimiseToTray) -> std::optional<TCloseTipsAnswer> {
        TCloseTipsFrm tips(minimiseToTray, this);
        if (tips.exec() != QDialog::Accepted)
            return std::nullopt;
        return tips.Answer();
    };
    // Order matters here. CreateMenus connects to the grid and address box that CreateControls
    // makes. ApplyRunState looks up menu actions by name, so it must run after CreateMenus.
    CreateControls();
    CreateMenus();
    CreateTray();
    ConnectController();
    ApplyRunState(TRunState::Idle);
    resize(1000, 720);
}

TMainFrm::~TMainFrm()
{
    // The controller's workers are joined before the grid and the logs they report to go; the
    // finish tasks go before the sound player and the system actions they use.
    m_controller.reset();
    delete m_finishTasks;
}

// ---- Controls -------------------------------------------------------------------------------

void TMainFrm::CreateControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(CreateTopPanel());
    m_downloadPgc = new QTabWidget(central);
    m_downloadPgc->setObjectName(u"DownloadPGC"_s);
    m_downloadPgc->addTab(CreateDownloadPage(), u"下载信息"_s);
    // The sound player and system actions are made before TFinishTasks, which keeps references to
    // both. The options page made next also opens windows that use the sound player.
    m_soundPlayer = std::make_unique<TMediaSoundPlayer>();
    m_systemActions =
        std::make_unique<TLogindSystemActions>(TLogindSystemActions::ForThisProcess());
    m_finishTasks = new TFinishTasks(
        m_settings, m_frontend, *m_systemActions, *m_soundPlayer, [this] { ForceClose(); }, this);
    m_optionsPage = CreateOptionsPage();
    // The options tab's index is remembered so PageChanged can tell when the user leaves that tab.
    m_optionsPageIndex = m_downloadPgc->addTab(m_optionsPage, u"选项"_s);
    connect(m_downloadPgc, &QTabWidget::currentChanged, this, &TMainFrm::PageChanged);
    layout->addWidget(m_downloadPgc, 1);
    setCentralWidget(central);

    // The progress label and bar live permanently in the status bar but stay hidden until a
    // download starts (StartItemProgress) and hide again in ShowJobEndNotice.
    m_itemProgressLabel = new QLabel(this);
    m_itemProgressLabel->setObjectName(u"ItemProgressLabel"_s);
    m_itemProgressBar = new QProgressBar(this);
    m_itemProgressBar->setObjectName(u"ItemProgressBar"_s);
    m_itemProgressBar->setMaximumWidth(240);
    m_itemProgressBar->setFormat(u"%v/%m"_s);
    statusBar()->addPermanentWidget(m_itemProgressLabel);
    statusBar()->addPermanentWidget(m_itemProgressBar);
    m_itemProgressLabel->hide();
    m_itemProgressBar->hide();
}

QWidget* TMainFrm::CreateTopPanel()
{
    auto* panel = new QWidget(this);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* addressLabel = new QLabel(u"淘宝地址："_s, panel);
    m_addressCmb = new QComboBox(panel);
    m_addressCmb->setObjectName(u"AddressCmb"_s);
    m_addressCmb->setEditable(true);
    // NoInsert keeps typed addresses out of the list; the list is always rebuilt from the
    // settings' address list in RefreshAddressHistory.
    m_addressCmb->setInsertPolicy(QComboBox::NoInsert);
    m_addressCmb->setMaxVisibleItems(30);
    m_addressCmb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_addressCmb->setToolTip(u"请输入店铺首页、全部宝贝、分类、任意搜索链接、单个宝贝地址，"
                             u"也可输入淘宝、商城分类、搜索地址！"_s);
    addressLabel->setBuddy(m_addressCmb);
    // The address box's own line edit gets the custom cut/copy/paste menu built in CreateMenus.
    // eventFilter watches it so a click selects the whole text.
    m_addressCmb->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_addressCmb->lineEdit()->installEventFilter(this);

    m_downloadModeChk = new QCheckBox(u"单页下载"_s, panel);
    m_downloadModeChk->setObjectName(u"Chk_DownloadMode"_s);
    m_downloadModeChk->setToolTip(u"仅下载当前页面，并且会将当前页面的宝贝全部采集！"_s);
    connect(m_downloadModeChk, &QCheckBox::clicked, this, &TMainFrm::DownloadModeClick);

    auto* keyLabel = new QLabel(u"关 键 词："_s, panel);
    m_keyEdt = new QLineEdit(panel);
    m_keyEdt->setObjectName(u"KeyEdt"_s);
    m_keyEdt->setToolTip(
        u"多个关键词间用逗号(，或,都可以)隔开，表示“或者”的关系；每个关键词内部又可以由多个"
        u"关键词组成，关键词间用空格隔开，表示“而且”的关系。"_s);
    keyLabel->setBuddy(m_keyEdt);
    connect(m_keyEdt, &QLineEdit::textChanged, this, &TMainFrm::KeyEdtChange);

    m_downListBtn = NamedButton(u"&D下载列表"_s, u"DownListBtn"_s, panel);
    m_addBtn = NamedButton(u"&A添加宝贝"_s, u"AddBtn"_s, panel);
    m_clearBtn = NamedButton(u"&Q清空列表"_s, u"ClearBtn"_s, panel);
    connect(m_downListBtn, &QPushButton::clicked, this, &TMainFrm::DownListBtnClick);
    connect(m_addBtn, &QPushButton::clicked, this, &TMainFrm::AddBtnClick);
    connect(m_clearBtn, &QPushButton::clicked, this, &TMainFrm::ClearBtnClick);

    layout->addWidget(addressLabel);
    layout->addWidget(m_addressCmb, 3);
    layout->addWidget(m_downloadModeChk);
    layout->addWidget(keyLabel);
    layout->addWidget(m_keyEdt, 1);
    layout->addWidget(m_downListBtn);
    layout->addWidget(m_addBtn);
    layout->addWidget(m_clearBtn);
    return panel;
}

QPlainTextEdit* TMainFrm::CreateLogMemo(QWidget* parent)
{
    // Every log tab (the run log and each worker tab) is made here. Its context menu goes through
    // ShowLogMenu, which records which memo the menu acts on.
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo, &QPlainTextEdit::customContextMenuRequested, this,
            [this, memo](const QPoint& position) { ShowLogMenu(memo, position); });
    return memo;
}

QWidget* TMainFrm::CreateDownloadPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* splitter = new QSplitter(Qt::Vertical, page);

    auto* gridBox = new QGroupBox(u"宝贝列表"_s, splitter);
    auto* gridLayout = new QVBoxLayout(gridBox);
    m_grid = new QTableView(gridBox);
    m_grid->setObjectName(u"DBGridEh1"_s);
    m_grid->setModel(m_gridModel);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->setColumnWidth(TItemGridModel::NameColumn, 432);
    m_grid->setColumnWidth(TItemGridModel::PriceColumn, 80);
    m_grid->setColumnWidth(TItemGridModel::LinkColumn, 260);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A double click opens the row's link in the browser through the frontend; rows without a link
    // are ignored.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        const QString link = m_gridModel->Row(index.row()).link;
        if (!link.isEmpty())
            m_frontend.OpenPage(link);
    });
    // The footer shows the row count; UpdateFooter sets it after every grid read.
    m_gridFooter = new QLabel(gridBox);
    m_gridFooter->setObjectName(u"GridFooter"_s);
    gridLayout->addWidget(m_grid);
    gridLayout->addWidget(m_gridFooter);
    splitter->addWidget(gridBox);

    m_infoPgc = new QTabWidget(splitter);
    m_infoPgc->setObjectName(u"InfoPGC"_s);
    m_logMemo = CreateLogMemo(m_infoPgc);
    m_logMemo->setObjectName(u"LogMemo"_s);
    m_infoPgc->addTab(m_logMemo, u"下载信息"_s);
    splitter->addWidget(m_infoPgc);
    // The grid gets three parts of the splitter's extra height and the log tabs two.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    auto* saveLabel = new QLabel(u"保存文件："_s, page);
    m_saveFileEdt = new QLineEdit(page);
    m_saveFileEdt->setObjectName(u"EdtSaveFile"_s);
    saveLabel->setBuddy(m_saveFileEdt);
    connect(m_saveFileEdt, &QLineEdit::textChanged, this, &TMainFrm::EdtSaveFileChange);
    m_visBtn = NamedButton(u"&B浏览"_s, u"VisBtn"_s, page);
    connect(m_visBtn, &QPushButton::clicked, this, &TMainFrm::VisBtnClick);
    m_downBabyBtn = NamedButton(u"&L下载宝贝"_s, u"DownBabyBtn"_s, page);
    // ApplyRunState swaps this caption between pause and continue and sets the "paused" property
    // to match.
    m_pauseBtn = NamedButton(kPauseCaption, u"PauseBtn"_s, page);
    m_stopBtn = NamedButton(u"&S停止"_s, u"StopBtn"_s, page);
    m_minBtn = NamedButton(u"&M最小化"_s, u"MinBtn"_s, page);
    m_closeBtn = NamedButton(u"&E退出软件"_s, u"CloseBtn"_s, page);
    connect(m_downBabyBtn, &QPushButton::clicked, this, &TMainFrm::DownBabyBtnClick);
    connect(m_pauseBtn, &QPushButton::clicked, this, [this] { m_controller->PauseOrContinue(); });
    connect(m_stopBtn, &QPushButton::clicked, this, [this] { m_controller->StopJob(); });
    connect(m_minBtn, &QPushButton::clicked, this, &TMainFrm::MinimiseToTray);
    // Going through close() runs closeEvent, which may minimise to the tray or ask about a running
    // job instead of quitting.
    connect(m_closeBtn, &QPushButton::clicked, this, &TMainFrm::close);
    m_urlLabel = new QLabel(page);
    m_urlLabel->setObjectName(u"URLLabel1"_s);
    // No update service is configured: the new-version notice never shows.
    m_urlLabel->hide();

    bottom->addWidget(saveLabel);
    bottom->addWidget(m_saveFileEdt, 1);
    bottom->addWidget(m_visBtn);
    bottom->addWidget(m_downBabyBtn);
    bottom->addWidget(m_pauseBtn);
    bottom->addWidget(m_stopBtn);
    bottom->addWidget(m_minBtn);
    bottom->addWidget(m_closeBtn);
    bottom->addWidget(m_urlLabel);
    layout->addLayout(bottom);
    return page;
}

TOptionsPage* TMainFrm::CreateOptionsPage()
{
    auto* page = new TOptionsPage(m_settings, &m_settingsFile, m_frontend, this);
    page->setObjectName(u"OptionsPage"_s);
    // Each opener is a non-modal window that deletes itself when closed, so repeated clicks make
    // fresh windows.
    page->SetWindowOpener(u"btnSoundOption"_s, [this] {
        auto* window = new TFinishSoundFrm(m_settings, m_settingsFile, m_frontend, m_files,
                                           *m_soundPlayer, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->open();
    });
    page->SetWindowOpener(u"LoginModeBtn"_s, [this] {
        // The login window in its options mode stores or clears the login in the shared settings
        // and deletes itself on close.
        auto* window = new TLoginWang_TbFrm(m_settings, m_settingsFile, m_frontend, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->Start(TLoginMode::Options);
        window->open();
    });
    // The option windows share one context. The save-file text is read fresh each time through the
    // lambda, and the app-key test goes to the controller's platform check and calls done whatever
    // its result.
    m_optionWindows = new TOptionWindows(
        TWindowContext{m_settings,
                       m_settingsFile,
                       m_frontend,
                       m_files,
                       [this] { return SaveFileText(); },
                       {},
                       &m_store.Keys(),
                       [this](const QString& key, const QString& secret, QObject* context,
                              std::function<void()> done) {
                           m_controller->OpenPlatformCheck().ShowAppKeyTest(
                               FetchSettingsFrom(m_settings), m_settings.Text(TOption::ApiGateway),
                               key, secret, context, [done](bool) { done(); });
                       }},
        this);
    AddOptionWindows(*m_optionWindows);
    // Only buttons for which an option window was registered get an opener; the others keep
    // whatever the page does by itself.
    for (const TOptionButton& button : OptionButtons()) {
        if (m_optionWindows->Has(button.Name()))
            page->SetWindowOpener(button.Name(),
                                  [this, name = button.Name()] { m_optionWindows->Open(name); });
    }
    // A window's save changes the settings behind the page and, for the address list, the
    // address box.
    connect(m_optionWindows, &TOptionWindows::Saved, this, [this, page] {
        page->ShowSavedValues();
        RefreshAddressHistory();
    });
    // help(anchor) works out the page address once and returns an opener that captures it.
    const auto help = [this](QStringView anchor) {
        return [this, page = HelpPageAddress(anchor)] { m_frontend.OpenPage(page); };
    };
    page->SetWindowOpener(u"TbInterfaceHelpLbl"_s, help(u"/help/#TbInterface"));
    page->SetWindowOpener(u"PropsFileHelpLbl"_s, help(u"/help/#ShopHarvestpropertiesfile"));
    page->SetWindowOpener(u"lbl_ApplyApp"_s, [this] { m_frontend.OpenPage(AppKeyHelpAddress()); });
    // The pair's test answers later, within the page time-out; the window goes on meanwhile.
    connect(page, &TOptionsPage::AppKeyTestRequested, this,
            [this, page](const QString& key, const QString& secret) {
                // The test answer arrives asynchronously. page is the context object, so the
                // callback is dropped if the page is gone, and AppKeyTestFinished re-enables the
                // page's test.
                m_controller->OpenPlatformCheck().ShowAppKeyTest(
                    FetchSettingsFrom(m_settings), m_settings.Text(TOption::ApiGateway), key,
                    secret, page, [page](bool) { page->AppKeyTestFinished(); });
            });
    return page;
}

// Returns whether the options tab may be left. PageChanged switches back to the options tab only
// when this returns false.
bool TMainFrm::LeaveOptionsPage()
{
    // The question saves or drops the changes; the page is left either way.
    m_optionsPage->ConfirmLeave();
    return true;
}

// Reacts only to leaving the options tab. The signal blocker keeps the forced switch back from
// calling PageChanged again.
void TMainFrm::PageChanged(int index)
{
    if (m_lastPageIndex == m_optionsPageIndex && index != m_optionsPageIndex &&
        !LeaveOptionsPage()) {
        const QSignalBlocker blocker(m_downloadPgc);
        m_downloadPgc->setCurrentIndex(m_optionsPageIndex);
        return;
    }
    m_lastPageIndex = index;
}

void TMainFrm::CreateMenus()
{
    // Adds a named menu action, so kControlTable can reach it by object name.
    const auto action = [this](QMenu* menu, const QString& text, const QString& name) {
        QAction* item = menu->addAction(text);
        item->setObjectName(name);
        return item;
    };

    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(u"GridPM"_s);
    m_exportBabyMI = action(m_gridMenu, u"导出宝贝列表"_s, u"ExportBabyMI"_s);
    m_openExcelMI = action(m_gridMenu, u"使用Excel打开宝贝列表"_s, u"OpenExcelMI"_s);
    m_gridMenu->addSeparator();
    m_copyBabyNameMI = action(m_gridMenu, u"复制\"宝贝名称\""_s, u"CopyBabyNameMI"_s);
    m_copyBabyLinkMI = action(m_gridMenu, u"复制\"宝贝链接\""_s, u"CopyBabyLinkMI"_s);
    m_copyBabyMI = action(m_gridMenu, u"复制选择的宝贝"_s, u"CopyBabyMI"_s);
    m_deleteBabyMI = action(m_gridMenu, u"删除选择的宝贝"_s, u"DeleteBabyMI"_s);
    m_gridMenu->addSeparator();
    m_selectAllMI = action(m_gridMenu, u"全选"_s, u"SelectAllMI"_s);
    m_gridMenu->addSeparator();
    m_deleteRepeatBabyNameMI =
        action(m_gridMenu, u"去除重复宝贝(按宝贝名称)"_s, u"DeleteRepeatBabyNameMI"_s);
    m_deleteRepeatBabyLinkMI =
        action(m_gridMenu, u"去除重复宝贝(按宝贝链接)"_s, u"DeleteRepeatBabyLinkMI"_s);
    // Hidden until the export functions are wired in.
    connect(m_exportBabyMI, &QAction::triggered, this, &TMainFrm::OnExportGrid);
    connect(m_openExcelMI, &QAction::triggered, this, &TMainFrm::OnOpenInExcel);
    connect(m_copyBabyNameMI, &QAction::triggered, this, [this] { CopyRows(TCopyFields::Name); });
    connect(m_copyBabyLinkMI, &QAction::triggered, this, [this] { CopyRows(TCopyFields::Link); });
    connect(m_copyBabyMI, &QAction::triggered, this,
            [this] { CopyRows(TCopyFields::NamePriceLink); });
    connect(m_deleteBabyMI, &QAction::triggered, this, &TMainFrm::DeleteBabyMIClick);
    connect(m_selectAllMI, &QAction::triggered, m_grid, &QTableView::selectAll);
    connect(m_deleteRepeatBabyNameMI, &QAction::triggered, this,
            [this] { DeleteRepeatBaby(TDuplicateKey::Name); });
    connect(m_deleteRepeatBabyLinkMI, &QAction::triggered, this,
            [this] { DeleteRepeatBaby(TDuplicateKey::Link); });
    // The grid menu opens at the click point, mapped from viewport coordinates to the screen.
    connect(m_grid, &QTableView::customContextMenuRequested, this, [this](const QPoint& position) {
        m_gridMenu->popup(m_grid->viewport()->mapToGlobal(position));
    });

    QLineEdit* addressEdit = m_addressCmb->lineEdit();
    m_cmbMenu = new QMenu(this);
    m_cmbMenu->setObjectName(u"CmbPm"_s);
    m_addrMgrBMI = action(m_cmbMenu, u"淘宝地址管理"_s, u"AddrMgrBMI"_s);
    // Opens the address-list option window. Its save emits TOptionWindows::Saved, which refreshes
    // the address box.
    connect(m_addrMgrBMI, &QAction::triggered, this,
            [this] { m_optionWindows->Open(kAddressListWindow.toString()); });
    m_cmbMenu->addSeparator();
    connect(action(m_cmbMenu, u"剪切"_s, u"CutMI"_s), &QAction::triggered, addressEdit,
            &QLineEdit::cut);
    connect(action(m_cmbMenu, u"复制"_s, u"CopyMI"_s), &QAction::triggered, addressEdit,
            &QLineEdit::copy);
    connect(action(m_cmbMenu, u"粘贴"_s, u"PasteMI"_s), &QAction::triggered, addressEdit,
            &QLineEdit::paste);
    connect(action(m_cmbMenu, u"删除"_s, u"ClearMI"_s), &QAction::triggered, addressEdit,
            &QLineEdit::del);
    m_cmbMenu->addSeparator();
    connect(action(m_cmbMenu, u"全选"_s, u"SelectAllCmbMI"_s), &QAction::triggered, addressEdit,
            &QLineEdit::selectAll);
    // The address menu's cut/copy/paste/delete/select-all act directly on the combo's line edit.
    connect(addressEdit, &QLineEdit::customContextMenuRequested, this,
            [this, addressEdit](const QPoint& position) {
                m_cmbMenu->popup(addressEdit->mapToGlobal(position));
            });

    m_memoMenu = new QMenu(this);
    m_memoMenu->setObjectName(u"MemoPm"_s);
    m_exportIMI = action(m_memoMenu, u"导出信息"_s, u"ExportIMI"_s);
    m_clearIMI = action(m_memoMenu, u"清空信息"_s, u"ClearIMI"_s);
    m_allClearMI = action(m_memoMenu, u"全部清空"_s, u"AllClearMI"_s);
    m_memoMenu->addSeparator();
    // The log is read-only: cutting, pasting and deleting stay hidden.
    for (const auto& [text, name] :
         {std::pair{u"剪切"_s, u"CutLogMI"_s}, std::pair{u"粘贴"_s, u"PasteLogMI"_s},
          std::pair{u"删除"_s, u"DeleteLogMI"_s}})
        action(m_memoMenu, text, name)->setVisible(false);
    // Only copying and selecting all are offered; both act on FocusedLog().
    QAction* copyLog = action(m_memoMenu, u"复制"_s, u"CopyLogMI"_s);
    m_memoMenu->addSeparator();
    QAction* selectAllLog = action(m_memoMenu, u"全选"_s, u"SelectAllLogMI"_s);
    connect(m_exportIMI, &QAction::triggered, this, &TMainFrm::OnExportLog);
    // Clears only the log the menu was opened on, or the current log tab; 全部清空 clears the run log
    // and every worker tab.
    connect(m_clearIMI, &QAction::triggered, this, [this] { FocusedLog()->clear(); });
    connect(m_allClearMI, &QAction::triggered, this, [this] {
        m_logMemo->clear();
        for (QPlainTextEdit* memo : std::as_const(m_workerMemos))
            memo->clear();
    });
    connect(copyLog, &QAction::triggered, this, [this] { FocusedLog()->copy(); });
    connect(selectAllLog, &QAction::triggered, this, [this] { FocusedLog()->selectAll(); });
}

void TMainFrm::CreateTray()
{
    // Checked once here; when no tray is available, MinimiseToTray and changeEvent fall back to an
    // ordinary minimise.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(u"RzTrayIcon"_s);
    // Falls back to a themed icon, then to a standard style icon, so the tray icon is never left
    // empty.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(u"shopharvest"_s, style()->standardIcon(QStyle::SP_ComputerIcon));
    m_tray->setIcon(icon);
    m_tray->setToolTip(windowTitle());
    m_iconMenu = new QMenu(this);
    m_iconMenu->setObjectName(u"IconPM"_s);
    QAction* show = m_iconMenu->addAction(u"显示主界面"_s);
    show->setObjectName(u"N1"_s);
    QAction* quit = m_iconMenu->addAction(u"退出(&X)"_s);
    quit->setObjectName(u"X1"_s);
    connect(show, &QAction::triggered, this, &TMainFrm::ShowFromTray);
    connect(quit, &QAction::triggered, this, &TMainFrm::ForceClose);
    m_tray->setContextMenu(m_iconMenu);
    // A single click (Trigger) or a double click on the tray icon brings the window back; the
    // context menu offers the same plus a forced quit.
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                    ShowFromTray();
            });
}

void TMainFrm::ConnectController()
{
    TRunController* controller = m_controller.get();
    // All controller signals go to slots on this window, so the connections end when either side
    // is destroyed.
    connect(controller, &TRunController::RunLogLine, this,
            [this](const QString& line) { m_logMemo->appendPlainText(line); });
    connect(controller, &TRunController::RunLogCleared, this, [this] { m_logMemo->clear(); });
    connect(controller, &TRunController::WorkerLogLine, this, &TMainFrm::AppendWorkerLine);
    connect(controller, &TRunController::StateChanged, this, &TMainFrm::ApplyRunState);
    connect(controller, &TRunController::RowsAdded, this, &TMainFrm::ScheduleGridRefresh);
    // Item progress both schedules a throttled grid read and updates the status-bar progress.
    connect(controller, &TRunController::ItemProgress, this, &TMainFrm::ScheduleGridRefresh);
    connect(controller, &TRunController::ItemProgress, this, &TMainFrm::ShowItemProgress);
    connect(controller, &TRunController::AddressShown, this,
            [this](const QString& address) { m_addressCmb->setEditText(address); });
    // The start has moved the rows to the corrected file already.
    connect(controller, &TRunController::SaveFileShown, this, [this](const QString& path) {
        // Blocking signals keeps EdtSaveFileChange from assigning the rows to the file a second
        // time.
        const QSignalBlocker blocker(m_saveFileEdt);
        m_saveFileEdt->setText(path);
    });
    connect(controller, &TRunController::JobEnded, this, &TMainFrm::OnJobEnded);
    connect(controller, &TRunController::ItemWorkersStarting, this, &TMainFrm::CreateWorkerTabs);
}

// ---- Start-up -------------------------------------------------------------------------------

void TMainFrm::ShowLoadedSettings(const QString& saveFile)
{
    // While m_ready is false, the save-file and keyword boxes can be filled without reading the
    // grid or moving rows; ShowOpenedList sets it back to true.
    m_ready = false;
    m_saveFileEdt->setText(saveFile);
    m_keyEdt->setText(m_settings.Text(TOption::UDKeyWord));
    {
        const QSignalBlocker blocker(m_downloadModeChk);
        m_downloadModeChk->setChecked(m_settings.Bool(TOption::DownLoadMode));
    }
    RefreshAddressHistory();
    // The address history is loaded into the list, but the edit text starts empty.
    m_addressCmb->setEditText(QString());
    ApplyRunState(TRunState::Idle);
}

void TMainFrm::ShowOpenedList()
{
    // Reading the grid with errors shown is the first read of the opened list; only afterwards do
    // box edits take effect.
    ReloadGrid(true);
    m_optionsPage->LoadFromSettings();
    m_optionsPage->SetReady(true);
    m_ready = true;
}

void TMainFrm::RefreshAddressHistory()
{
    // Rebuilding the list would reset the edit text, so the typed text is kept and put back. The
    // blocker silences the combo's signals during the rebuild.
    const QString text = m_addressCmb->currentText();
    const QSignalBlocker blocker(m_addressCmb);
    m_addressCmb->clear();
    m_addressCmb->addItems(m_settings.List(TWordList::AddressList));
    m_addressCmb->setEditText(text);
}

// ---- Run buttons and states -----------------------------------------------------------------

void TMainFrm::DownListBtnClick()
{
    // The address is handed over as typed; the controller decides whether it starts a job.
    const bool started = m_controller->StartListJob(m_addressCmb->currentText(), SaveFileText());
    // The history changed when the address was taken, whether a job runs or one row was added.
    RefreshAddressHistory();
    if (started && m_controller->State() == TRunState::Idle)
        ReloadGrid(true);
}

void TMainFrm::DownBabyBtnClick()
{
    // The keyword filter is passed trimmed, the same text the grid filters with.
    m_controller->StartItemJob(SaveFileText(), Keywords());
}

void TMainFrm::ApplyRunState(TRunState state)
{
    // The previous state is needed below, to tell a job's start from a resume after a pause.
    const TRunState previous = m_state;
    m_state = state;
    // The state's integer value indexes each row's five columns, so the column order (idle,
    // listing, downloading, paused listing, paused downloading) has to match TRunState's values.
    const int column = int(state);
    for (const TControlRow& row : kControlTable) {
        const TControlState wanted = row.states[column];
        if (wanted == Kept)
            continue;
        const QString name = QString::fromLatin1(row.name);
        // Line edits are tried first so that D makes them read-only rather than disabled. Other
        // widgets, such as the check box and buttons, are enabled or disabled, and actions, which
        // are not widgets, are handled last.
        if (auto* edit = findChild<QLineEdit*>(name)) {
            edit->setReadOnly(wanted == D);
        } else if (auto* widget = findChild<QWidget*>(name)) {
            widget->setEnabled(wanted == E);
        } else if (auto* item = findChild<QAction*>(name)) {
            item->setEnabled(wanted == E);
        }
    }

    const bool paused = state == TRunState::PausedListing || state == TRunState::PausedDownloading;
    m_pauseBtn->setText(paused ? kContinueCaption : kPauseCaption);
    m_pauseBtn->setProperty("paused", paused);
    // Invalidating the clock makes ScheduleGridRefresh treat the first rows of a new job as coming
    // after a quiet spell, so they are read at once.
    if (previous == TRunState::Idle && state != TRunState::Idle)
        m_lastRefresh.invalidate(); // the job's first rows show at once
    switch (state) {
    case TRunState::Idle:
        SetWorkerTabsRunning(false);
        break;
    case TRunState::Listing:
        // A new listing job drops the worker tabs left from an earlier download; a resume from
        // pause keeps them.
        if (previous == TRunState::Idle)
            RemoveWorkerTabs();
        break;
    case TRunState::Downloading:
        if (previous == TRunState::Idle)
            StartItemProgress(); // the run has made its workers' tabs
        else
            SetWorkerTabsRunning(true);
        // Without real-time display the grid stays as it was until the job pauses or ends.
        break;
    case TRunState::PausedListing:
    case TRunState::PausedDownloading:
        SetWorkerTabsRunning(false);
        if (!m_settings.Bool(TOption::RealTimeDisplay))
            ReloadGrid(false);
        break;
    }
}

void TMainFrm::RemoveWorkerTabs()
{
    // Tab 0, the run log, is never removed. The menu's remembered memo is cleared before its tab
    // is deleted, so FocusedLog never returns a deleted memo.
    while (m_infoPgc->count() > 1) {
        QWidget* page = m_infoPgc->widget(m_infoPgc->count() - 1);
        m_infoPgc->removeTab(m_infoPgc->count() - 1);
        if (m_menuMemo == page)
            m_menuMemo = nullptr;
        delete page;
    }
    m_workerMemos.clear();
}

void TMainFrm::CreateWorkerTabs(int count)
{
    RemoveWorkerTabs();
    // Workers are numbered from 1, and tab captions start with the running mark; AppendWorkerLine
    // relies on this numbering.
    for (int number = 1; number <= count; ++number) {
        QPlainTextEdit* memo = CreateLogMemo(m_infoPgc);
        memo->setObjectName(u"WorkerMemo"_s + QString::number(number));
        m_workerMemos.append(memo);
        m_infoPgc->addTab(memo, kWorkerTabPrefix + QString::number(number) + kRunningMark);
    }
}

void TMainFrm::SetWorkerTabsRunning(bool running)
{
    for (int index = 1; index < m_infoPgc->count(); ++index) {
        const QString caption = StripRunningMark(m_infoPgc->tabText(index));
        m_infoPgc->setTabText(index, running ? caption + kRunningMark : caption);
    }
}

void TMainFrm::AppendWorkerLine(int worker, const QString& line)
{
    // Worker n writes to m_workerMemos[n-1]. Any number outside 1..count, including 0, goes to the
    // run log.
    if (worker >= 1 && worker <= m_workerMemos.size())
        m_workerMemos[worker - 1]->appendPlainText(line);
    else
        m_logMemo->appendPlainText(line); // a worker without a tab of its own (the writer)
}

void TMainFrm::StartItemProgress()
{
    m_itemJobClock.start();
    statusBar()->clearMessage();
    // A range of 0..0 shows a busy indicator until ShowItemProgress sets a real range.
    m_itemProgressBar->setRange(0, 0); // busy until the first item ends
    m_itemProgressLabel->setText(u"正在下载宝贝..."_s);
    m_itemProgressBar->show();
    m_itemProgressLabel->show();
}

void TMainFrm::ShowItemProgress(int itemsEnded, int itemsFailed, int itemsToDownload)
{
    if (!m_itemProgressBar->isVisible())
        return;
    // The maximum is at least 1, because a 0..0 range would put the bar back into its busy
    // indicator. The value is clamped to that maximum.
    m_itemProgressBar->setRange(0, std::max(itemsToDownload, 1));
    m_itemProgressBar->setValue(std::min(itemsEnded, std::max(itemsToDownload, 1)));
    // Elapsed time is at least 1 ms, so the rate never divides by zero. Example: 30 items ended
    // after 360000 ms (6 minutes) gives 5.0 per minute.
    const double minutes = std::max<qint64>(m_itemJobClock.elapsed(), 1) / 60000.0;
    const double perMinute = itemsEnded / minutes;
    QString left = u"--"_s;
    if (perMinute > 0) {
        // Continuing the example, with 100 items to download: 70 left / 5.0 × 60 = 840 seconds,
        // shown as "14:00". With no item ended yet, the rate is 0 and the remaining time stays
        // "--".
        const qint64 seconds = qint64(std::max(itemsToDownload - itemsEnded, 0) / perMinute * 60.0);
        left = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
    }
    m_itemProgressLabel->setText(
        QStringLiteral("已完成 %1/%2 个宝贝，失败 %3 个，%4 个/分钟，剩余 %5")
            .arg(itemsEnded)
            .arg(itemsToDownload)
            .arg(itemsFailed)
            .arg(perMinute, 0, 'f', 1)
            .arg(left));
}

void TMainFrm::ShowJobEndNotice(const TJobSummary& summary)
{
    m_itemProgressBar->hide();
    m_itemProgressLabel->hide();
    QString notice;
    // A writer error takes precedence over a stop, and a stop over a normal finish. Only the
    // finish message names the save file.
    if (!summary.writerError.isEmpty())
        notice = u"下载宝贝失败：保存文件无法写入（"_s + summary.writerError + u"）"_s;
    else if (summary.stopped)
        notice = QStringLiteral("下载宝贝已停止：已保存 %1 个宝贝，失败 %2 个，"
                                "未下载的宝贝仍在宝贝列表中。")
                     .arg(summary.rowsWritten)
                     .arg(summary.itemsFailed);
    else
        notice = QStringLiteral("下载宝贝完成：已保存 %1 个宝贝，失败 %2 个。保存文件：%3")
                     .arg(summary.rowsWritten)
                     .arg(summary.itemsFailed)
                     .arg(QDir::toNativeSeparators(SaveFileText()));
    m_jobEndNotice = notice;
    statusBar()->showMessage(notice);
    // The notice also goes into a tray balloon when the window is hidden in the tray, where the
    // status bar cannot be seen.
    if (IsInTray())
        m_tray->showMessage(windowTitle(), notice, QSystemTrayIcon::Information, kTrayBalloonMs);
}

void TMainFrm::OnJobEnded()
{
    // Stopping the pending timer avoids a second, redundant read after this final one.
    m_refreshTimer->stop();
    ReloadGrid(false);
    const TJobSummary& summary = m_controller->LastSummary();
    if (summary.itemJob)
        ShowJobEndNotice(summary);
    // The finish tasks receive every job's summary, listing jobs included; only item jobs produce
    // the status notice.
    m_finishTasks->OnJobEnded(summary);
}

// ---- Grid and boxes -------------------------------------------------------------------------

QString TMainFrm::SaveFileText() const
{
    return m_saveFileEdt->text();
}

QString TMainFrm::Keywords() const
{
    // Surrounding spaces are trimmed, so a keyword box holding only spaces filters nothing.
    return m_keyEdt->text().trimmed();
}

void TMainFrm::ReloadGrid(bool showErrors)
{
    const QModelIndex current = m_grid->currentIndex();
    // The current row is remembered by its id, with 0 meaning none, so the selection follows the
    // row even when the reload moves it.
    const qint64 currentId = current.isValid() ? m_gridModel->RowId(current.row()) : 0;
    // The clock times this read. ScheduleGridRefresh uses both the duration and the start time to
    // space later reads.
    m_lastRefresh.start();
    const TStatus reloaded = m_gridModel->Reload(SaveFileText(), Keywords());
    m_lastReadMs = m_lastRefresh.elapsed();
    if (!reloaded && showErrors)
        m_frontend.Inform(reloaded.ErrorText());
    // When the remembered row no longer passes the filter, RowOfId gives a negative row and the
    // view's current index is left as the reload left it.
    if (currentId != 0) {
        if (const int row = m_gridModel->RowOfId(currentId); row >= 0)
            m_grid->setCurrentIndex(m_gridModel->index(row, current.column()));
    }
    UpdateFooter();
}

void TMainFrm::ScheduleGridRefresh()
{
    // Without real-time display the grid is read again only when the job pauses or ends.
    if (m_state != TRunState::Idle && !m_settings.Bool(TOption::RealTimeDisplay))
        return;
    // A read already queued will pick up this news too.
    if (m_refreshTimer->isActive())
        return;
    // The first news after a quiet spell shows at once; what follows within the interval is
    // gathered into one read at its end. A long list takes longer to read, and the interval
    // grows with it, so that reading the grid never takes more than a tenth of the main
    // thread's time while a job runs.
    const qint64 interval = std::max<qint64>(kGridRefreshMs, 10 * m_lastReadMs);
    // Example: a read that took 50 ms makes the interval 500 ms. If 120 ms have passed since the
    // last read, the timer starts for 380 ms. A 10 ms read still gives the 300 ms floor. Before
    // any read, the check counts as passed.
    const qint64 sinceLast = m_lastRefresh.isValid() ? m_lastRefresh.elapsed() : interval;
    if (sinceLast >= interval)
        ReloadGrid(false);
    else
        m_refreshTimer->start(int(interval - sinceLast));
}

void TMainFrm::UpdateFooter()
{
    m_gridFooter->setText(u"宝贝总数："_s + QString::number(m_gridModel->rowCount()));
}

QList<qint64> TMainFrm::SelectedIds() const
{
    QList<qint64> ids;
    // Ids are sorted ascending, so copy and delete see the rows in id order rather than in click
    // order.
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        ids.append(m_gridModel->RowId(index.row()));
    std::sort(ids.begin(), ids.end());
    return ids;
}

void TMainFrm::KeyEdtChange()
{
    // Each keyword change reads the grid again with the new filter, once start-up has finished.
    if (m_ready)
        ReloadGrid(true);
}

void TMainFrm::EdtSaveFileChange()
{
    // Before ShowOpenedList, text set by start-up must not move rows.
    if (!m_ready)
        return;
    const QString saveFile = SaveFileText();
    // A path that names no file yet (the box half typed) keeps the rows where they are.
    if (TItemList::SaveFileBaseName(saveFile).trimmed().isEmpty())
        return;
    // The rows are moved to the new file before the grid is read, because the grid shows the rows
    // of the file in the box. On failure, the description-image folders are left unchanged.
    if (const TStatus moved = m_store.List().AssignRowsToFile(saveFile, false); !moved) {
        m_frontend.Inform(moved.ErrorText());
        return;
    }
    ReloadGrid(true);

    // Description images kept beside the save file follow it.
    const QString folder = SaveFileFolder(saveFile);
    QList<TSection> changed;
    for (const auto& [besideSaveFile, path] :
         {std::pair{TOption::DescImagePathAsCSV, TOption::DescImagePath},
          std::pair{TOption::DescImagePathAsCSV_Wap, TOption::DescImagePath_Wap}}) {
        // Each image folder follows the save file only when its beside-the-save-file option is on.
        // Only folders that actually changed are saved, and only their sections are written.
        if (m_settings.Bool(besideSaveFile) && m_settings.Text(path) != folder) {
            m_settings.SetText(path, folder);
            changed.append(OptionDef(path).section);
        }
    }
    if (!changed.isEmpty())
        SaveStartSettings(m_frontend, &m_settingsFile, m_settings, changed);
}

void TMainFrm::VisBtnClick()
{
    QString path = SaveFileText();
    // Setting the text runs EdtSaveFileChange, so only a changed path moves the rows.
    if (ChooseSaveFile(this, m_files, path) == TActionOutcome::Done && path != SaveFileText())
        m_saveFileEdt->setText(path);
}

void TMainFrm::AddBtnClick()
{
    // The add dialog writes to the list under the current save file. ItemsAdded with the last new
    // id reloads the grid and scrolls to that row.
    auto* dialog = new TAddItemsFrm(m_frontend, m_store.List(), SaveFileText(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &TAddItemsFrm::ItemsAdded, this, [this](qint64 lastId) {
        ReloadGrid(true);
        if (const int row = m_gridModel->RowOfId(lastId); row >= 0) {
            m_grid->setCurrentIndex(m_gridModel->index(row, 0));
            m_grid->scrollTo(m_gridModel->index(row, 0));
        }
    });
    dialog->open();
}

void TMainFrm::ClearBtnClick()
{
    // The grid is read again even when clearing fails, to show what the store actually holds.
    if (const TResult<qint64> cleared = m_store.List().ClearList(); !cleared)
        m_frontend.Inform(cleared.ErrorText());
    ReloadGrid(true);
}

void TMainFrm::DownloadModeClick(bool checked)
{
    // clicked comes only from the user, and the setChecked here emits no clicked, so declining
    // only unticks the box and saves nothing.
    if (checked && m_frontend.Ask(kDownloadModeQuestion, TQuestion::OkCancel) != TAnswer::Yes) {
        m_downloadModeChk->setChecked(false);
        return;
    }
    m_settings.SetBool(TOption::DownLoadMode, checked);
    // Only the section holding DownLoadMode is written.
    const TSection section = OptionDef(TOption::DownLoadMode).section;
    SaveStartSettings(m_frontend, &m_settingsFile, m_settings, std::span(&section, 1));
}

void TMainFrm::CopyRows(TCopyFields fields)
{
    // On failure the user is told and the clipboard is left unchanged.
    const TResult<QString> text = m_store.List().CopyRows(
        fields, SelectedIds(), [](const QString& name) { return ListTitleShown(name); });
    if (!text) {
        m_frontend.Inform(text.ErrorText());
        return;
    }
    QApplication::clipboard()->setText(text.Value());
}

void TMainFrm::DeleteBabyMIClick()
{
    const QList<qint64> ids = SelectedIds();
    // With nothing selected, the store is not touched.
    if (ids.isEmpty())
        return;
    if (const TResult<qint64> deleted = m_store.List().DeleteRows(ids); !deleted) {
        m_frontend.Inform(deleted.ErrorText());
        return;
    }
    // The selection is cleared before the reload so it does not land on the rows that moved up.
    m_grid->clearSelection();
    ReloadGrid(true);
}

void TMainFrm::DeleteRepeatBaby(TDuplicateKey by)
{
    if (const TResult<qint64> removed = m_store.List().RemoveDuplicates(by); !removed) {
        m_frontend.Inform(removed.ErrorText());
        return;
    }
    ReloadGrid(true);
    // The message follows a successful removal.
    m_frontend.Inform(kDuplicatesRemoved.toString());
}

// ---- Logs -----------------------------------------------------------------------------------

QPlainTextEdit* TMainFrm::FocusedLog() const
{
    // The memo whose context menu was opened last takes precedence; it stays remembered until the
    // worker tabs are removed. Then comes the current tab, and then the run log.
    if (m_menuMemo)
        return m_menuMemo;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(m_infoPgc->currentWidget()))
        return memo;
    return m_logMemo;
}

void TMainFrm::ShowLogMenu(QPlainTextEdit* memo, const QPoint& position)
{
    // Remembers the memo, so the menu's actions act on the log that was right-clicked rather than
    // on the current tab.
    m_menuMemo = memo;
    m_memoMenu->popup(memo->viewport()->mapToGlobal(position));
}

void TMainFrm::OnExportLog()
{
    ExportMemoText(this, m_frontend, m_files, FocusedLog(), TMemoExportWording::Log());
}

void TMainFrm::OnExportGrid()
{
    ExportItemGrid(this, m_frontend, m_files, m_store.List(), SaveFileText(), Keywords());
}

void TMainFrm::OnOpenInExcel()
{
    // The workbooks live in a folder of this program run, removed when the program ends (a
    // spreadsheet program that still shows one keeps its open copy).
    if (!m_excelViews)
        m_excelViews = std::make_unique<QTemporaryDir>(
            QDir(ExcelViewFolder()).filePath(u"shopharvest-XXXXXX"_s));
    // The temporary folder is made once per run and reused. If it could not be made, the workbook
    // goes straight into ExcelViewFolder().
    const QString folder = m_excelViews->isValid() ? m_excelViews->path() : ExcelViewFolder();
    OpenItemGridInExcel(m_frontend, m_store.List(), SaveFileText(), Keywords(), folder,
                        DesktopUrlOpener());
}

// ---- Tray and closing -----------------------------------------------------------------------

void TMainFrm::ForceClose()
{
    // The flag makes closeEvent skip the close tips, the minimise setting and the running-job
    // question.
    m_forcedClose = true;
    close();
}

bool TMainFrm::IsInTray() const
{
    // Counts as being in the tray only while the tray icon shows and the window is hidden, not
    // when the window is merely minimised.
    return m_tray->isVisible() && !isVisible();
}

void TMainFrm::MinimiseToTray()
{
    // Without a system tray, the window minimises to the task bar. changeEvent then leaves it
    // minimised, since it also checks m_trayAvailable.
    if (!m_trayAvailable) {
        showMinimized();
        return;
    }
    m_tray->show();
    hide();
    // The balloon title adds the signature to the window title.
    m_tray->showMessage(windowTitle() + u" - "_s + kSignature, kTrayBalloon,
                        QSystemTrayIcon::Information, kTrayBalloonMs);
}

void TMainFrm::ShowFromTray()
{
    // The tray icon stays; the balloon goes with the next message or its time.
    showNormal();
    // raise and activateWindow bring the restored window in front and give it focus.
    raise();
    activateWindow();
}

void TMainFrm::SaveBoxesOnClose()
{
    // Only the folder of the save file is kept, together with the keyword text as typed. Only
    // SaveFilePath's section is written.
    m_settings.SetText(TOption::SaveFilePath, SaveFileFolder(SaveFileText()));
    m_settings.SetText(TOption::UDKeyWord, m_keyEdt->text());
    const TSection section = OptionDef(TOption::SaveFilePath).section;
    if (const TConfigResult<> saved = m_settingsFile.Save(m_settings, std::span(&section, 1));
        !saved)
        m_frontend.Inform(kSaveFolderFailedText.toString() + saved.ErrorText());
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    // The boxes are saved on every close attempt, including ones that end up minimising or being
    // cancelled.
    SaveBoxesOnClose();
    if (!m_forcedClose) {
        // While noticeagain is set, the tips dialog asks each time. Its answers replace both
        // settings, and only MinWhenClose's section is saved.
        if (m_settings.Bool(TOption::noticeagain)) {
            const std::optional<TCloseTipsAnswer> answer =
                m_closeTipsPrompt(m_settings.Bool(TOption::MinWhenClose));
            // Cancelling the tips dialog keeps the window open, and nothing is saved from it.
            if (!answer) {
                event->ignore();
                return;
            }
            m_settings.SetBool(TOption::MinWhenClose, answer->minimiseToTray);
            m_settings.SetBool(TOption::noticeagain, answer->askAgain);
            const TSection section = OptionDef(TOption::MinWhenClose).section;
            SaveStartSettings(m_frontend, &m_settingsFile, m_settings, std::span(&section, 1));
        }
        // With MinWhenClose set, closing hides the window into the tray, or minimises it when
        // there is no tray, and the program keeps running.
        if (m_settings.Bool(TOption::MinWhenClose)) {
            event->ignore();
            MinimiseToTray();
            return;
        }
        // A running job needs the user's yes to quit. StopOnce is asked to end it before the
        // window closes.
        if (m_controller->State() != TRunState::Idle) {
            if (m_frontend.Ask(kForceQuitQuestion, TQuestion::YesNo) != TAnswer::Yes) {
                event->ignore();
                return;
            }
            m_controller->StopOnce();
        }
    }
    m_tray->hide();
    event->accept();
    // main connects Closed to quitting with a queued connection, so the application ends after
    // this event returns. Hiding the window alone does not end it, since quitting on the last
    // closed window is off.
    emit Closed();
}

void TMainFrm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The system's minimise goes into the tray as the minimise button does; the window is
    // hidden once the state change has been handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayAvailable)
        QTimer::singleShot(0, this, [this] {
            // The check is repeated inside the deferred call because the window may have been
            // restored meanwhile. The minimised flag is cleared so the window comes back in its
            // normal state from the tray.
            if (isMinimized()) {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                MinimiseToTray();
            }
        });
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the address box selects its whole text.
    if (watched == m_addressCmb->lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        !m_addressCmb->lineEdit()->hasSelectedText())
        QTimer::singleShot(0, m_addressCmb->lineEdit(), &QLineEdit::selectAll);
    // The event always goes on to the line edit. The selection is deferred with a zero timer so it
    // runs after the edit's own handling of the release, and it happens only when nothing is
    // selected, so a drag selection is kept.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace shopharvest
