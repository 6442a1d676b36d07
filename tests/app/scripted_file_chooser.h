#pragma once

#include <QStringList>

#include "app/file_chooser.h"

namespace shopharvest {

// Answers the file dialogs from a script, and remembers what was asked.
class TScriptedFileChooser final : public TFileChooser
{
public:
    QStringList answers;    // one per dialog, in order; empty text = cancelled
    QList<int> filterPicks; // the filter index chosen in each save dialog (default: as shown)
    QStringList captions;   // the captions of the dialogs shown
    QStringList initialPaths;

    QString SaveFileName(QWidget*, const QString& caption, const QString& initialPath,
                         const QStringList&, int* filterIndex) override
    {
        captions << caption;
        initialPaths << initialPath;
        if (filterIndex && !filterPicks.isEmpty())
            *filterIndex = filterPicks.takeFirst();
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString OpenFileName(QWidget*, const QString& caption, const QString& initialPath,
                         const QStringList&) override
    {
        captions << caption;
        initialPaths << initialPath;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString FolderName(QWidget*, const QString& caption, const QString& initialPath) override
    {
        captions << caption;
        initialPaths << initialPath;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

} // namespace shopharvest
