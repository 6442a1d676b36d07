// A program that stores list pages the way a list worker does, for the test that kills it
// half-way. Usage: store_page_writer DATABASE FIRST_PAGE LAST_PAGE ROWS
// Stores pages FIRST_PAGE to LAST_PAGE (0: without end) of ROWS rows each through
// TItemList::InsertListRows, printing "storing N" before page N is handed over and "stored N"
// once it is committed.
#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "store/item_store.h"
#include "list_page_rows.h"

using namespace shopharvest;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: store_page_writer DATABASE FIRST_PAGE LAST_PAGE ROWS\n");
        return 2;
    }
    const int firstPage = arguments[2].toInt();
    const int lastPage = arguments[3].toInt();
    const int rows = arguments[4].toInt();
    TItemStore store(arguments[1]);
    if (const TResult<qint64> opened = store.Open(); !opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.ErrorText()));
        return 1;
    }
    for (int page = firstPage; lastPage == 0 || page <= lastPage; ++page) {
        const QList<TNewListRow> pageRows = test::ListPageRows(page, rows);
        std::printf("storing %d\n", page);
        std::fflush(stdout);
        const TResult<qint64> stored = store.List().InsertListRows(test::kPageSaveFile, pageRows);
        if (!stored) {
            std::fprintf(stderr, "%s\n", qPrintable(stored.ErrorText()));
            return 1;
        }
        std::printf("stored %d\n", page);
        std::fflush(stdout);
    }
    return 0;
}
