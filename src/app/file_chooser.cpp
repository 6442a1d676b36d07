/*
 * TDialogFileChooser forwards each request to the static QFileDialog functions. It joins the
 * filter list with ";;" as Qt expects and maps the chosen filter back to its index.
 */
#include "app/file_chooser.h"

#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace shopharvest {

QString TDialogFileChooser::SaveFileName(QWidget* parent, const QString& caption,
                                         const QString& initialPath, const QStringList& filters,
                                         int* filterIndex)
{
    QString selected;
    // A null or out-of-range index leaves no filter preselected, so the dialog starts on its first
    // one.
    if (filterIndex && *filterIndex >= 0 && *filterIndex < filters.size())
        selected = filters[*filterIndex];
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, initialPath, filters.join(u";;"_s), &selected,
                                     QFileDialog::DontConfirmOverwrite);
    // On cancel the index keeps its input value. A filter not found in the list (indexOf gives -1)
    // is clamped to 0.
    if (filterIndex && !path.isEmpty())
        *filterIndex = qMax(0, static_cast<int>(filters.indexOf(selected)));
    return path;
}

QString TDialogFileChooser::OpenFileName(QWidget* parent, const QString& caption,
                                         const QString& initialPath, const QStringList& filters)
{
    return QFileDialog::getOpenFileName(parent, caption, initialPath, filters.join(u";;"_s));
}

QString TDialogFileChooser::FolderName(QWidget* parent, const QString& caption,
                                       const QString& initialPath)
{
    return QFileDialog::getExistingDirectory(parent, caption, initialPath);
}

} // namespace shopharvest
