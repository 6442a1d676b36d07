/*
 * Maps help addresses onto pages bundled as Qt resources and shows them in a non-modal browser
 * window. LocalHelpPage strips the help-folder prefix and looks the remaining topic up in a fixed
 * table; an unknown topic under the folder falls back to the contents page. THelpFrm shows the
 * resulting qrc URL and follows links itself: resource pages stay in the window, anything else
 * goes to the opener it was given. A failed open leaves a notice under the page until another page
 * is shown or a later link opens.
 */
#include "app/help_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/tips_windows.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Both strings are static UTF-16 literals, so the table needs no allocation and can be constexpr.
struct THelpTopic
{
    const char16_t* topic; // what follows "/help/" in the address
    const char16_t* page;  // the local page with its anchor
};

// Topics are compared whole and case-sensitively: "#quicksteps" does not match "#QuickSteps" and
// falls back to the index. The empty topic is the bare help folder.
constexpr THelpTopic kTopics[] = {
    {u"", u"index.html"},
    {u"#QuickSteps", u"quick-steps.html"},
    {u"#AddressFormat", u"addresses.html"},
    {u"#TbInterface", u"options.html#TbInterface"},
    {u"#ShopHarvestpropertiesfile", u"options.html#PropertyFile"},
    {u"#AppKey", u"options.html#AppKey"},
    {u"#DownloadcompleteSoundtips", u"options.html#DownloadcompleteSoundtips"},
    {u"TbVersion.asp", u"data-formats.html"},
    {u"UnRegisterOLEDB.asp", u"index.html#ItemListFile"},
};

// Every page address is built on this prefix, so the pages must sit in the program's resources
// under /help/.
const QString kHelpRoot = u"qrc:/help/"_s;

} // namespace

// Example: the help folder followed by "#AppKey" leaves the topic "#AppKey", which gives
// qrc:/help/options.html#AppKey. An address that does not start with the folder, such as an item
// page, gives nullopt.
std::optional<QUrl> LocalHelpPage(const QString& address)
{
    const QString helpFolder = HelpPageAddress(u"/help/");
    if (!address.startsWith(helpFolder))
        return std::nullopt;
    // sliced views the rest of the address after the prefix without copying it.
    const QStringView topic = QStringView(address).sliced(helpFolder.size());
    for (const THelpTopic& known : kTopics) {
        if (topic == QStringView(known.topic))
            return QUrl(kHelpRoot + QString::fromUtf16(known.page));
    }
    // A topic without a page of its own: the contents, from which every page is reached.
    return QUrl(kHelpRoot + u"index.html"_s);
}

THelpFrm::THelpFrm(TUrlOpener openUrl, QWidget* parent)
    : QDialog(parent), m_openUrl(std::move(openUrl))
{
    setObjectName(u"THelpFrm"_s);
    setWindowTitle(u"ShopHarvest 帮助"_s);
    auto* layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(u"HelpBrowser"_s);
    // Links are followed here: a local page in the window, anything else by the desktop.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &THelpFrm::FollowLink);
    m_notice = new QLabel(this);
    m_notice->setObjectName(u"HelpNotice"_s);
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notice->hide();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* back = buttons->addButton(u"返回"_s, QDialogButtonBox::ActionRole);
    QPushButton* contents = buttons->addButton(u"目录"_s, QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(u"关闭"_s, QDialogButtonBox::RejectRole);
    back->setEnabled(false);
    // Back is enabled only while the browser has history, following backwardAvailable from the
    // first page on.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(contents, &QPushButton::clicked, this,
            [this] { ShowPage(QUrl(kHelpRoot + u"index.html"_s)); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    layout->addWidget(m_browser, 1);
    layout->addWidget(m_notice);
    layout->addWidget(buttons);
    resize(720, 560);
}

// The notice is cleared first, so a message about a failed link never stays under a different
// page.
void THelpFrm::ShowPage(const QUrl& page)
{
    m_notice->hide();
    m_notice->clear();
    m_browser->setSource(page);
}

QUrl THelpFrm::CurrentPage() const
{
    return m_browser->source();
}

QString THelpFrm::Notice() const
{
    return m_notice->text();
}

void THelpFrm::FollowLink(const QUrl& link)
{
    // Links are resolved against the current page. For example, "addresses.html" clicked on
    // qrc:/help/index.html becomes qrc:/help/addresses.html and stays in the window.
    const QUrl target = m_browser->source().resolved(link);
    if (target.scheme() == u"qrc") {
        ShowPage(target);
        return;
    }
    // An empty opener counts as a failure, the same as an opener that returns false; both show the
    // notice.
    if (m_openUrl && m_openUrl(target)) {
        m_notice->hide();
        return;
    }
    m_notice->setText(u"无法打开链接："_s + target.toString() +
                      u"\n没有找到可以打开它的程序（网页浏览器），请复制该地址到浏览器中打开。"_s);
    m_notice->show();
}

} // namespace shopharvest
