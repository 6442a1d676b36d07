#pragma once

#include <QObject>
#include <QString>

namespace shopharvest {

// What the workers of a job report, delivered on the main thread by queued signals; a worker
// never waits for the main thread.
class TWorkerReports : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // One progress line of a worker by its log code.
    void LogLine(int worker, int code, const QString& text);
    // A list worker stored the rows of a page.
    void RowsStored(int count);
    // The job's address changed (shop redirection).
    void AddressChanged(const QString& address);
};

} // namespace shopharvest
