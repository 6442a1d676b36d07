#pragma once

#include <QString>

namespace shopharvest {

enum class TQuestion
{
    YesNo,
    YesNoCancel,
    OkCancel
};
enum class TAnswer
{
    Yes,
    No,
    Cancel
};

// The window's run states; the running value other parts read is 0, 1 or 2.
enum class TRunState
{
    Idle,
    Listing,
    Downloading,
    PausedListing,
    PausedDownloading
};
int RunningValue(TRunState state);

// How the run controller talks to the user: the window, the command line and the tests each
// implement it. Every call comes on the main thread.
class TFrontend
{
public:
    virtual ~TFrontend() = default;

    virtual TAnswer Ask(const QString& text, TQuestion buttons) = 0;
    virtual void Inform(const QString& text) = 0;
    // One line of the run log; the time is already in front.
    virtual void RunLog(const QString& line) = 0;
    // One line of an item worker's own log.
    virtual void WorkerLog(int worker, const QString& line) = 0;
    virtual void StateChanged(TRunState state) = 0;
    // Rows were added to the item list (the grid refreshes).
    virtual void RowsAdded(int count) = 0;
    // The job's address changed (shop redirection): the address box shows it.
    virtual void AddressShown(const QString& address) = 0;
    // The run log is emptied at the start of a list job.
    virtual void ClearRunLog() = 0;
    // The start tips: false when the user cancelled; dontRemindAgain when the user asked not
    // to see them again.
    virtual bool WelcomeTips(bool& dontRemindAgain) = 0;
    // Opens a page of the maker's web site (help) in the browser.
    virtual void OpenPage(const QString& address) = 0;
    // The data-format tips before an item job: false when the user cancelled; dataFormat is
    // the chosen format (in and out).
    virtual bool DataFormatTips(int& dataFormat, bool& dontRemindAgain)
    {
        Q_UNUSED(dataFormat);
        dontRemindAgain = false;
        return true;
    }
    // The save-file box shows a path the start has corrected.
    virtual void SaveFileShown(const QString& path) { Q_UNUSED(path); }
    // A list job's progress after every stored page: pages stored of the range, items listed.
    virtual void ListProgress(int pagesDone, int pagesToRead, int itemsListed)
    {
        Q_UNUSED(pagesDone);
        Q_UNUSED(pagesToRead);
        Q_UNUSED(itemsListed);
    }
};

} // namespace shopharvest
