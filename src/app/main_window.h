#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QString>

#include "app/tips_windows.h"
#include "jobs/frontend.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QTemporaryDir;
class QTimer;

namespace shopharvest {

class TFileChooser;
class TOptionWindows;
class TFinishTasks;
class TItemGridModel;
class TItemStore;
class TOptionsPage;
class TRunController;
class TSettings;
class TSettingsFile;
class TSoundPlayer;
class TSystemActions;
enum class TCopyFields;
struct TJobSummary;
enum class TDuplicateKey;

// The program's one main window: the address and keyword boxes, the item grid over table
// baby, the run log and one log per item worker, the save-file box, the run buttons, the
// options page, the tray icon, and the rules for minimising and closing. It asks and tells the
// user only through its frontend and picks files only through its file chooser, so that tests
// drive it whole. Main thread.
class TMainFrm final : public QMainWindow
{
    Q_OBJECT

public:
    // settings is filled by the start-up (RunStartUp) from settingsFile; dataFolder holds the
    // database and the settings folder. The window owns the controller, so that its workers are
    // joined before the grid and the logs they report to go.
    TMainFrm(TFrontend& frontend, TFileChooser& files, TItemStore& store, TSettings& settings,
             const TSettingsFile& settingsFile, QString dataFolder,
             std::unique_ptr<TRunController> controller, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // The start-up's two views: the loaded settings in the boxes, with saveFile proposed for
    // this run, and the address history; then, once the item list is open, the grid and the
    // options page, after which the window takes the user's changes.
    void ShowLoadedSettings(const QString& saveFile);
    void ShowOpenedList();

    // The window's run controller: the run buttons act on it.
    TRunController& Controller() { return *m_controller; }
    TItemGridModel& GridModel() { return *m_gridModel; }
    const QString& DataFolder() const { return m_dataFolder; }
    // The option windows the options page and the address box open.
    TOptionWindows& OptionWindows() { return *m_optionWindows; }

    // How the close tips window is asked; the default shows TCloseTipsFrm. Nothing means the
    // user cancelled the close.
    using TCloseTipsPrompt = std::function<std::optional<TCloseTipsAnswer>(bool minimiseToTray)>;
    void SetCloseTipsPrompt(TCloseTipsPrompt prompt) { m_closeTipsPrompt = std::move(prompt); }

    // True while the window is hidden into the tray.
    bool IsInTray() const;
    // What the status area says once an item job has ended (empty before the first one).
    QString JobEndNotice() const { return m_jobEndNotice; }

    // Whether the desktop shows tray icons, as found when the window was made. Without a tray
    // the window is minimised instead of hidden, so that it can always be brought back.
    bool TrayAvailable() const { return m_trayAvailable; }
    void SetTrayAvailable(bool available) { m_trayAvailable = available; }

signals:
    // The window really closed (not hidden into the tray): the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The focused log to a text file, the grid to a file, the item list opened in a
    // spreadsheet program.
    void OnExportLog();
    void OnExportGrid();
    void OnOpenInExcel();
    // The end of every job: the grid is read again and, after an item job, the finish tasks run.
    void OnJobEnded();

private:
    void CreateControls();
    QWidget* CreateTopPanel();
    QWidget* CreateDownloadPage();
    // The options page, with the option windows that exist opened from its buttons.
    TOptionsPage* CreateOptionsPage();
    // Asked before the options page is left; false keeps it shown.
    bool LeaveOptionsPage();
    void CreateMenus();
    void CreateTray();
    void ConnectController();
    QPlainTextEdit* CreateLogMemo(QWidget* parent);

    // Run buttons and state.
    void DownListBtnClick();
    void DownBabyBtnClick();
    void ApplyRunState(TRunState state);
    void RemoveWorkerTabs();
    void CreateWorkerTabs(int count);
    void SetWorkerTabsRunning(bool running);
    void AppendWorkerLine(int worker, const QString& line);
    // The item job's progress in the status area: done of all, failed, rate and time left.
    void StartItemProgress();
    void ShowItemProgress(int itemsEnded, int itemsFailed, int itemsToDownload);
    // Says how the item job ended: in the status area, and as the tray's balloon while the
    // window is hidden in the tray.
    void ShowJobEndNotice(const TJobSummary& summary);

    // Grid and boxes.
    void ReloadGrid(bool showErrors);
    void ScheduleGridRefresh();
    void UpdateFooter();
    QList<qint64> SelectedIds() const;
    void KeyEdtChange();
    void EdtSaveFileChange();
    void VisBtnClick();
    void AddBtnClick();
    void ClearBtnClick();
    void DownloadModeClick(bool checked);
    void CopyRows(TCopyFields fields);
    void DeleteBabyMIClick();
    void DeleteRepeatBaby(TDuplicateKey by);
    void RefreshAddressHistory();
    void PageChanged(int index);

    // Logs.
    QPlainTextEdit* FocusedLog() const;
    void ShowLogMenu(QPlainTextEdit* memo, const QPoint& position);

    // Tray and closing.
    void MinimiseToTray();
    // Ends the program without the close rules (the tray's exit, the finish task).
    void ForceClose();
    void ShowFromTray();
    void SaveBoxesOnClose();

    QString SaveFileText() const;
    QString Keywords() const;

    TFrontend& m_frontend;
    TFileChooser& m_files;
    TItemStore& m_store;
    TSettings& m_settings;
    const TSettingsFile& m_settingsFile;
    const QString m_dataFolder;
    std::unique_ptr<TRunController> m_controller;
    TItemGridModel* m_gridModel = nullptr;
    TCloseTipsPrompt m_closeTipsPrompt;

    bool m_ready = false;       // the settings are in the controls
    bool m_forcedClose = false; // close without the close rules
    bool m_trayAvailable = false;
    TRunState m_state = TRunState::Idle;
    int m_optionsPageIndex = -1;
    int m_lastPageIndex = 0;

    // Top panel.
    QComboBox* m_addressCmb = nullptr;
    QCheckBox* m_downloadModeChk = nullptr;
    QLineEdit* m_keyEdt = nullptr;
    QPushButton* m_downListBtn = nullptr;
    QPushButton* m_addBtn = nullptr;
    QPushButton* m_clearBtn = nullptr;
    // Page "下载信息".
    QTabWidget* m_downloadPgc = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_gridFooter = nullptr;
    QTabWidget* m_infoPgc = nullptr;
    QPlainTextEdit* m_logMemo = nullptr;
    QList<QPlainTextEdit*> m_workerMemos;
    QLineEdit* m_saveFileEdt = nullptr;
    QPushButton* m_visBtn = nullptr;
    QPushButton* m_downBabyBtn = nullptr;
    QPushButton* m_pauseBtn = nullptr;
    QPushButton* m_stopBtn = nullptr;
    QPushButton* m_minBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QLabel* m_urlLabel = nullptr;
    TOptionsPage* m_optionsPage = nullptr;
    TOptionWindows* m_optionWindows = nullptr;
    // Status area.
    QProgressBar* m_itemProgressBar = nullptr;
    QLabel* m_itemProgressLabel = nullptr;
    QElapsedTimer m_itemJobClock;
    QString m_jobEndNotice;

    // GridPM.
    QMenu* m_gridMenu = nullptr;
    QAction* m_exportBabyMI = nullptr;
    QAction* m_openExcelMI = nullptr;
    QAction* m_copyBabyNameMI = nullptr;
    QAction* m_copyBabyLinkMI = nullptr;
    QAction* m_copyBabyMI = nullptr;
    QAction* m_deleteBabyMI = nullptr;
    QAction* m_selectAllMI = nullptr;
    QAction* m_deleteRepeatBabyNameMI = nullptr;
    QAction* m_deleteRepeatBabyLinkMI = nullptr;
    // CmbPm.
    QMenu* m_cmbMenu = nullptr;
    QAction* m_addrMgrBMI = nullptr;
    // MemoPm.
    QMenu* m_memoMenu = nullptr;
    QAction* m_exportIMI = nullptr;
    QAction* m_clearIMI = nullptr;
    QAction* m_allClearMI = nullptr;
    QPlainTextEdit* m_menuMemo = nullptr;
    // Tray and IconPM.
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_iconMenu = nullptr;

    // The sound tip and the task after an item job.
    std::unique_ptr<TSystemActions> m_systemActions;
    std::unique_ptr<TSoundPlayer> m_soundPlayer;
    TFinishTasks* m_finishTasks = nullptr;
    // Where "使用Excel打开宝贝列表" writes its workbooks; made on first use.
    std::unique_ptr<QTemporaryDir> m_excelViews;

    QTimer* m_refreshTimer = nullptr;
    QElapsedTimer m_lastRefresh; // since the grid was last read
    qint64 m_lastReadMs = 0;     // how long that read took
};

} // namespace shopharvest
