#pragma once

#include <ostream>

#include <QString>
#include <QStringList>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << ']';
}

using namespace Qt::StringLiterals;

// The id of a run that no longer lives (no lease of that name exists): rows it took wait again
// at the next start.
inline const QString kEndedRun = QStringLiteral("ended-run");

#include <QCoreApplication>

// Qt SQL, processes and event loops want an application object; the tests make one once.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "shopharvest_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}
