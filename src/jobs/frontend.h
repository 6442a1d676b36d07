#pragma once

#include <functional>
#include <optional>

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

// An access block of the marketplace that a worker met and the user has to resolve. The run
// controller fills it in.
struct TAccessBlock
{
    enum TKind
    {
        Login,           // log in (the login window), then go on
        CheckCode,       // solve the check page (the login window), then go on
        IpLimit,         // change the IP or wait, then go on
        PropertyIpLimit, // the same, met by the property files
    };
    TKind kind = Login;
    bool listJob = true;
    QString address; // CheckCode: the page to solve
    QString caption; // Login, CheckCode: the login window's caption
    QString message; // what the user is told
};

// What the user did about an access block.
enum class TBlockResolution
{
    Resolved,   // logged in, solved or the IP changed: the run goes on
    StayPaused, // the run stays paused until the user continues it (a check: read again)
    Cancelled   // the run is stopped
};

struct TBlockAnswer
{
    TBlockResolution resolution = TBlockResolution::Cancelled;
    // The login the run uses from now on, when the user logged in (already stored in the
    // settings by the front end).
    std::optional<QString> loginCookie;
    // CheckCode: the page the solved check led to, when the front end read it.
    QString solvedPage;
};

// What the run controller asks of the user: the window, the command line and the tests each
// implement it. Every call comes on the main thread. What the controller only tells (log
// lines, the run state, progress, rows added) goes out as its signals instead.
class TFrontend
{
public:
    virtual ~TFrontend() = default;

    virtual TAnswer Ask(const QString& text, TQuestion buttons) = 0;
    virtual void Inform(const QString& text) = 0;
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
    // Asks the user to resolve an access block and returns at once; done is called on the
    // main thread once the user has finished, possibly much later (a login window). A front
    // end that cannot show one cancels.
    virtual void ResolveAccessBlock(const TAccessBlock& block,
                                    std::function<void(const TBlockAnswer&)> done)
    {
        Q_UNUSED(block);
        done({});
    }
};

} // namespace shopharvest
