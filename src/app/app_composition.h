#pragma once

#include <memory>

namespace shopharvest {

class TFrontend;
class TItemStore;
class TMainFrm;
class TRunController;
class TSettings;
class TSettingsFile;

// What the window, its run controller and the start-up share for one data folder. The program's
// main (or a test) makes and owns them; the window and the controller keep references.
struct TAppParts
{
    TFrontend& frontend;
    TItemStore& store;
    TSettings& settings; // filled by RunStartUp from settingsFile
    const TSettingsFile& settingsFile;
};

// The run controller of the desktop program: its jobs work on the parts' item list and settings,
// and its item pipeline is the real download (tests may give another).
std::unique_ptr<TRunController> MakeRunController(const TAppParts& parts);

// Start-up: opens (or creates) the database, loads the settings, has the window show them with
// this run's save file, asks about the rows left from the last run, completes the item list's
// start-up and has the window show the list. False when the program has to end; the reason was
// shown. Main thread, with the window shown.
bool RunStartUp(const TAppParts& parts, TMainFrm& window);

} // namespace shopharvest
