/*
 * Wires one data folder's parts into the desktop program. MakeRunController builds a run
 * controller over the shared frontend, store, settings and settings file, and gives it the item
 * pipeline from MakeItemPipeline. RunStartUp runs in a fixed order: open the store, pass on the
 * store's recovery notes, give the key store the settings' secret store, load the settings, show
 * them with a new save file name, ask about leftover rows, and complete the store's start-up. Each
 * failure is shown through the frontend and returns false before any later step runs.
 */
#include "app/app_composition.h"

#include <QDateTime>
#include <QDir>

#include "app/main_window.h"
#include "app/tips_windows.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "jobs/frontend.h"
#include "jobs/item_pipeline.h"
#include "jobs/run_controller.h"
#include "store/item_store.h"
#include "store/store_messages.h"
#include "support/messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// An empty folder becomes the current directory. A missing separator is added in the folder's own
// style: "D:\out" gives "D:\out\", "/srv/out" gives "/srv/out/", and a folder with both kinds of
// slash gets '/'.
QString WithTrailingSeparator(QString folder)
{
    if (folder.isEmpty())
        folder = QDir::currentPath();
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += folder.contains(u'\\') && !folder.contains(u'/') ? u'\\' : u'/';
    return folder;
}

} // namespace

std::unique_ptr<TRunController> MakeRunController(const TAppParts& parts)
{
    auto controller = std::make_unique<TRunController>(parts.frontend, parts.store, parts.settings,
                                                       &parts.settingsFile);
    // The controller is given the item pipeline here, so every job it starts uses the real
    // download.
    controller->SetItemPipeline(MakeItemPipeline());
    return controller;
}

bool RunStartUp(const TAppParts& parts, TMainFrm& window)
{
    TFrontend& frontend = parts.frontend;
    TItemStore& store = parts.store;
    // On success the value is the number of rows left from the last run; it decides the question
    // further down.
    const TResult<qint64> leftoverRows = store.Open();
    if (!leftoverRows) {
        const QString question = leftoverRows.ErrorText() + u"\r\n\r\n"_s + kStartUpFailureYes +
                                 u"\r\n"_s + kStartUpFailureNo + u"\r\n\r\n"_s +
                                 kStartUpFailureAdvice + kSupportContact;
        // Whatever the answer, start-up has failed; Yes only opens the help page before returning
        // false.
        if (frontend.Ask(question, TQuestion::YesNo) == TAnswer::Yes)
            frontend.OpenPage(HelpPageAddress(u"/help/UnRegisterOLEDB.asp"));
        return false;
    }
    if (!store.RecoveryNotes().isEmpty())
        frontend.Inform(store.RecoveryNotes().join(u"\r\n"_s));
    // The spare App key pairs keep their secrets in the settings' secret store.
    if (const TStatus keys = store.Keys().SetSecretStore(parts.settingsFile.Secrets()); !keys)
        frontend.Inform(keys.ErrorText());

    // The settings are loaded only after the store and its key store are ready. Warnings are shown
    // before the failure check, so they still appear when loading fails.
    const TConfigResult<> loaded = parts.settingsFile.Load(parts.settings);
    if (!loaded.Warnings().isEmpty())
        frontend.Inform(loaded.Warnings().join(u"\r\n"_s));
    if (!loaded) {
        frontend.Inform(kLoadSettingsFailedText.toString() + u"\r\n"_s + loaded.ErrorText() +
                        kSupportContact);
        return false;
    }

    // The name is the folder with a separator, "csv", then month, day, hour and minute as eight
    // digits, then ".csv". A run started in another minute therefore gets another file.
    const QString saveFile = WithTrailingSeparator(parts.settings.Text(TOption::SaveFilePath)) +
                             u"csv"_s + QDateTime::currentDateTime().toString(u"MMddHHmm"_s) +
                             u".csv"_s;
    window.ShowLoadedSettings(saveFile);

    // Without leftover rows nothing is asked and the rows are kept, which means nothing remains to
    // keep.
    bool keepLeftoverRows = true;
    if (leftoverRows.Value() > 0)
        keepLeftoverRows =
            frontend.Ask(kLeftoverRowsQuestion.toString(), TQuestion::YesNo) == TAnswer::Yes;

    // The store finishes its start-up with this run's save file and the answer about leftover
    // rows; only after that does the window show the list.
    if (const TStatus completed = store.CompleteStartUp(saveFile, keepLeftoverRows); !completed) {
        frontend.Inform(completed.ErrorText());
        return false;
    }
    window.ShowOpenedList();
    return true;
}

} // namespace shopharvest
