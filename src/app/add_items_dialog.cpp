/*
 * Builds the add-items dialog: a text box that does not wrap, plus Add and Close buttons. Add
 * reads the typed lines as one batch and inserts them into the item list under the pending-item
 * name for the dialog's save file. Then it emits ItemsAdded with the returned id, reports success
 * and closes. A bad batch or a failed insert is reported through the frontend, and the dialog
 * stays open.
 */
#include "app/add_items_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "jobs/frontend.h"
#include "sources/address_entry.h"
#include "store/item_list.h"
#include "store/store_messages.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

TAddItemsFrm::TAddItemsFrm(TFrontend& frontend, TItemList& list, QString saveFile, QWidget* parent)
    : QDialog(parent), m_frontend(frontend), m_list(list), m_saveFile(std::move(saveFile))
{
    setObjectName(u"TAddItemsFrm"_s);
    setWindowTitle(u"添加宝贝"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"宝贝地址（一行一个）："_s, this));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(u"AddrMemo"_s);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_memo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The '&' makes the letter after it the button's Alt shortcut; the Close button does the same.
    auto* add = new QPushButton(u"&A添  加"_s, this);
    add->setObjectName(u"AddItemsBtn"_s);
    auto* close = new QPushButton(u"&C关  闭"_s, this);
    buttons->addWidget(add);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TAddItemsFrm::AddItems);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 360);
}

void TAddItemsFrm::AddItems()
{
    // The box gives bare line feeds; the batch reader splits the lines as typed on the
    // marketplace's platform.
    QString text = m_memo->toPlainText();
    text.replace(u'\n', u"\r\n"_s);
    const TItemBatch batch = ReadItemBatch(text);
    // A batch that is not valid is rejected before the list is touched, so no row is added for any
    // line.
    if (!batch.IsValid()) {
        m_frontend.Inform(batch.error);
        return;
    }
    const TResult<qint64> added =
        m_list.InsertAddressRows(kPendingItemName.toString(), m_saveFile, batch.addresses);
    if (!added) {
        m_frontend.Inform(ItemBatchInsertFailedMessage(added.ErrorText()));
        return;
    }
    // The signal is sent before the message and accept(), so receivers can move to the new row
    // while the dialog is still open.
    emit ItemsAdded(added.Value());
    m_frontend.Inform(QString::fromUtf16(kItemBatchAdded));
    accept();
}

} // namespace shopharvest
