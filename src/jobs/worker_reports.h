#pragma once

#include <QObject>
#include <QString>

#include "items/worker_log.h"

namespace shopharvest {

// What the workers of a job report, delivered on the main thread by queued signals; a worker
// never waits for the main thread.
class TWorkerReports : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // One progress line of a worker.
    void LogLine(int worker, const shopharvest::TWorkerLog& line);
    // A list worker stored the rows of a page.
    void RowsStored(int count);
    // The job's address changed (shop redirection).
    void AddressChanged(const QString& address);
    // An item worker is done with an item: written, or given up after its attempts.
    void ItemEnded(bool written);
    // A step raised an error it should not have: the user is told with the error's text.
    void Fault(const QString& text);
};

} // namespace shopharvest
