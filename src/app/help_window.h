#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>
#include <QUrl>

class QLabel;
class QTextBrowser;

namespace shopharvest {

// The page of the help shipped with the program that a help address of the windows and the
// run controller names ("…/help/#QuickSteps"), as a resource address; nothing for an address
// that is no help page (an item's page).
std::optional<QUrl> LocalHelpPage(const QString& address);

// The program's own help: the local pages, their links followed inside the window. A link to
// a web page goes to the desktop's browser; one that cannot be opened is said in the window.
class THelpFrm final : public QDialog
{
    Q_OBJECT

public:
    using TUrlOpener = std::function<bool(const QUrl& url)>;

    explicit THelpFrm(TUrlOpener openUrl, QWidget* parent = nullptr);

    void ShowPage(const QUrl& page);
    QUrl CurrentPage() const;
    // The line that tells about a link that could not be opened; empty when there was none.
    QString Notice() const;

private:
    void FollowLink(const QUrl& link);

    TUrlOpener m_openUrl;
    QTextBrowser* m_browser = nullptr;
    QLabel* m_notice = nullptr;
};

} // namespace shopharvest
