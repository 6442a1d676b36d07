#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace shopharvest {

class TFrontend;
class TItemList;

// The add-items dialog: item addresses typed one per line become item list rows named "待定"
// of the current save file, all of them or none.
class TAddItemsFrm final : public QDialog
{
    Q_OBJECT

public:
    TAddItemsFrm(TFrontend& frontend, TItemList& list, QString saveFile, QWidget* parent = nullptr);

    // The "&A添  加" button: checks every line, adds the rows, says so and closes; a bad line
    // or a failed insert is shown and the dialog stays open.
    void AddItems();

signals:
    // The rows were added; lastId is the row the grid moves to.
    void ItemsAdded(qint64 lastId);

private:
    TFrontend& m_frontend;
    TItemList& m_list;
    QString m_saveFile;
    QPlainTextEdit* m_memo;
};

} // namespace shopharvest
