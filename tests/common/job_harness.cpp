/*
 * Shared helpers for job tests: a private data folder, addresses and GBK routes for the sample
 * marketplace, proxy settings aimed at it, and a link-only save layout. RunToEnd drives a job
 * through the event loop and counts how often its end is announced.
 */
#include "common/job_harness.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringEncoder>
#include <QTimer>

#include "config/settings.h"
#include "jobs/run_controller.h"
#include "store/item_store.h"
#include "support/host_tokens.h"

namespace shopharvest::test {

using namespace Qt::StringLiterals;

namespace {

class TLinkLayout final : public TCsvLayout
{
public:
    QString Header() const override { return u"header\r\n"_s; }
    QString Row(const TItemRecord& record) const override { return record.link + u"\r\n"; }
};

} // namespace

TTempDataFolder::TTempDataFolder() = default;

// Each call makes a new layout and ignores the settings; a record with link L becomes the row
// "L\r\n" under the header.
TCsvLayoutFactory LinkLayouts()
{
    return [](const TSettings&) { return std::make_unique<TLinkLayout>(); };
}

QString TTempDataFolder::DatabasePath() const
{
    return TItemDatabase::DatabasePathIn(m_dir.path());
}

QString MarketItemAddress(int id)
{
    return ExpandHosts(u"http://item.⟨market⟩.com/item.htm?id=") + QString::number(id);
}

nlohmann::json GbkPageRoute(const QString& address, const QString& body)
{
    return {{"url", address.toStdString()},
            {"body_hex", QByteArray(QStringEncoder("GB18030").encode(body)).toHex().toStdString()},
            {"content_type", "text/html; charset=gbk"}};
}

void PointAtMarket(TSettings& settings, int port)
{
    // Proxy kind 2 matches the one TSuiteMarket::ClientSettings uses for the same marketplace.
    settings.SetInt(TOption::UseProxy, 2);
    settings.SetText(TOption::PServer, u"127.0.0.1"_s);
    settings.SetText(TOption::PPort, QString::number(port));
}

int RunToEnd(TRunController& controller, const std::function<bool()>& start,
             const std::function<void()>& whileRunning)
{
    int ended = 0;
    QEventLoop loop;
    // Connected before start, so an end announced during start is still counted.
    QObject::connect(&controller, &TRunController::JobEnded, &loop, [&] {
        ++ended;
        loop.quit();
    });
    // Bounds the wait at two minutes; a run that never ends returns 0.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!start())
        return -1;
    if (whileRunning)
        whileRunning();
    // A job already idle after start is not waited on, because a quit issued before exec would not
    // end the loop.
    if (controller.State() != TRunState::Idle)
        loop.exec();
    // Anything still queued would be a second end.
    QCoreApplication::processEvents();
    return ended;
}

} // namespace shopharvest::test
