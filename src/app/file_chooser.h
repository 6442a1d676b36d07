#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace shopharvest {

// The file dialogs of the windows, behind one interface so that the tests script the user's
// choice. Filters are in Qt's form ("文本文档 (*.txt)"); an empty answer means cancelled.
// The save dialog never asks about overwriting by itself: the callers ask their own question
// after the extension rule, so that "notes" and "notes.txt" are one file.
class TFileChooser
{
public:
    virtual ~TFileChooser() = default;

    // filterIndex (in and out, may be null): the filter shown first and the one chosen.
    virtual QString SaveFileName(QWidget* parent, const QString& caption,
                                 const QString& initialPath, const QStringList& filters,
                                 int* filterIndex) = 0;
    virtual QString OpenFileName(QWidget* parent, const QString& caption,
                                 const QString& initialPath, const QStringList& filters) = 0;
    // An existing folder.
    virtual QString FolderName(QWidget* parent, const QString& caption,
                               const QString& initialPath) = 0;
};

// The desktop's own file dialogs.
class TDialogFileChooser final : public TFileChooser
{
public:
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& initialPath,
                         const QStringList& filters, int* filterIndex) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& initialPath,
                         const QStringList& filters) override;
    QString FolderName(QWidget* parent, const QString& caption,
                       const QString& initialPath) override;
};

} // namespace shopharvest
