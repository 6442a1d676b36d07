/*
 * Builds the auxiliary option windows: proxy settings with a connection test, other options, a
 * pool of spare App key pairs, an address list and a software-update page. AddAuxWindows registers
 * a factory for each under its window name. Each window is a TOptionWindow: ShowValues fills the
 * controls from settings and ReadValues writes them back. The key-pool window is the exception: it
 * writes every edit straight to the key pool and keeps m_keys row for row in step with its grid.
 * The helpers at the top give password edits a star mask and build word-wrapped notes and radio
 * group boxes.
 */
#include "app/aux_windows.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/option_window_list.h"
#include "app/tips_windows.h"
#include "app/window_controls.h"
#include "config/settings.h"
#include "engine/proxy_form.h"
#include "jobs/frontend.h"
#include "jobs/other_options_form.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// The marketplace's name in this edition's captions.
const QString kMarketWord = u"淘宝"_s;
// What a secret shows as in the grid, whatever its length.
const QString kSecretMask = u"********"_s;

// Password edits show "*" for each character, whatever the desktop's style uses.
class TStarMaskStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the password-character hint is replaced. Every other hint goes to the proxied base
        // style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void MaskWithStars(QLineEdit* edit)
{
    // Each edit gets its own style object. It is parented to the edit so it is deleted with it,
    // because QWidget::setStyle does not take ownership of the style.
    auto* style = new TStarMaskStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

QLabel* NoteLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A radio group box of the given captions below layout's widgets, the button's id its index.
QButtonGroup* RadioGroup(QWidget* parent, QVBoxLayout* layout, const QString& caption,
                         const QString& objectName, const QStringList& choices)
{
    auto* box = new QGroupBox(caption, parent);
    layout->addWidget(box);
    return MakeRadioGroup(box, objectName, choices);
}

} // namespace

QString UpdatePageAddress()
{
    return HelpPageAddress(u"/help/shopharvest_update.asp");
}

// ---- proxy ----

TSetProxyFrm::TSetProxyFrm(const TWindowContext& context, const QString& checkPage, QWidget* parent)
    : TOptionWindow(context, u"设置代理服务器"_s, {TSection::ProxyOption}, {}, parent),
      m_checkPage(checkPage)
{
    auto* layout = new QVBoxLayout(this);
    QLabel* note = NoteLabel(u"如果您使用代理上网，请在这里设置代理服务器\n才能正常使用！"_s, this);
    note->setObjectName(u"lblNote"_s);
    note->setStyleSheet(NoteStyle());
    layout->addWidget(note);

    // Button ids are indices into TProxyForm::Choices, and Form passes the checked id on as the
    // proxy choice. choiceNames needs one entry for each choice.
    m_choice = new QButtonGroup(this);
    const QStringList choices = TProxyForm::Choices();
    const QString choiceNames[] = {u"rbNoProxy"_s, u"rbSystemProxy"_s, u"rbCustomProxy"_s};
    for (int index = 0; index < choices.size(); ++index) {
        auto* button = new QRadioButton(choices[index], this);
        button->setObjectName(choiceNames[index]);
        m_choice->addButton(button, index);
        layout->addWidget(button);
    }
    // idToggled fires for the button switched off as well as the one switched on. Acting only on
    // checked runs ChoiceChanged once per switch.
    connect(m_choice, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            ChoiceChanged();
    });

    auto* edits = new QGridLayout;
    // Each call appends a label and an edit on the next free grid row and makes the label the
    // edit's buddy for its mnemonic. It also records both in m_serverControls, so ChoiceChanged
    // can enable all eight together.
    const auto edit = [this, edits](const QString& caption, const QString& name) {
        const int row = edits->rowCount();
        auto* label = new QLabel(caption, this);
        label->setObjectName(name + u"Lbl"_s);
        auto* made = new QLineEdit(this);
        made->setObjectName(name);
        label->setBuddy(made);
        edits->addWidget(label, row, 0);
        edits->addWidget(made, row, 1);
        m_serverControls << label << made;
        return made;
    };
    m_server = edit(u"服务器："_s, u"PServerEdt"_s);
    m_port = edit(u"端  口："_s, u"PPortEdt"_s);
    m_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(TProxyForm::PortPattern()), m_port));
    m_user = edit(u"用户名："_s, u"PUserEdt"_s);
    m_password = edit(u"密  码："_s, u"PPassWEdt"_s);
    MaskWithStars(m_password);
    layout->addLayout(edits);

    m_result = new QLabel(this);
    m_result->setObjectName(u"lblResult"_s);
    layout->addWidget(m_result);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_test = MakeButton(this, u"btnTest"_s, u"&T测 试"_s);
    QPushButton* save = MakeButton(this, u"btnSave"_s, u"&S保 存"_s);
    buttons->addWidget(m_test);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(m_test, &QPushButton::clicked, this, &TSetProxyFrm::StartTest);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
}

TProxyForm TSetProxyFrm::Form() const
{
    // Form reads the edits as they stand now, saved or not. checkedId is -1 while no radio button
    // is checked.
    return {m_choice->checkedId(), m_server->text(), m_port->text(), m_user->text(),
            m_password->text()};
}

void TSetProxyFrm::ChoiceChanged()
{
    // All server labels and edits share the single enabled state the form derives from the current
    // choice.
    const bool editable = Form().ServerEditable();
    for (QWidget* control : std::as_const(m_serverControls))
        control->setEnabled(editable);
}

void TSetProxyFrm::ShowValues(const TSettings& settings)
{
    // A check started during an earlier showing may still be running, so the test button stays off
    // until it ends. The old result text and colour are cleared.
    m_test->setEnabled(!m_check.Running());
    m_result->clear();
    m_result->setStyleSheet({});
    const TProxyForm form = TProxyForm::Load(settings);
    CheckRadio(m_choice, form.useProxy);
    m_server->setText(form.server);
    m_port->setText(form.port);
    m_user->setText(form.user);
    m_password->setText(form.password);
    ChoiceChanged();
}

TStatus TSetProxyFrm::ReadValues(TSettings& settings)
{
    return Form().Save(settings);
}

void TSetProxyFrm::ShowResult(const QString& text, const QString& color)
{
    m_result->setText(text);
    m_result->setStyleSheet(u"color: "_s + color + u';');
}

void TSetProxyFrm::StartTest()
{
    // Only one check runs at a time. A second click while one runs does nothing.
    if (m_check.Running())
        return;
    m_test->setEnabled(false);
    ShowResult(kConnectionCheckingText.toString(), u"#0000ff"_s);
    // The values as the edits hold them now, saved or not: what a job would use after a save.
    TSettings tried = Context().settings;
    // ReadValues writes only into the copy, never into the context's settings.
    const bool readable = static_cast<bool>(ReadValues(tried));
    // done shows the outcome and turns the test button back on. It is called directly for values
    // the form refuses, or handed to the check to call when that finishes.
    const auto done = [this](bool reached) {
        if (reached)
            ShowResult(kConnectionReachedText.toString(), u"#008000"_s);
        else
            ShowResult(kConnectionFailedText.toString(), u"#ff0000"_s);
        m_test->setEnabled(true);
    };
    // Values the form cannot save are reported as a failed connection, with no request made.
    if (!readable) {
        done(false);
        return;
    }
    m_check.Start(tried, m_checkPage, done);
}

// ---- other options ----

TSetOptionFrm::TSetOptionFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, u"其它选项设置"_s, {TSection::OtherINFO, TSection::CLOSEINFO}, {},
                    parent)
{
    auto* layout = new QVBoxLayout(this);
    QLabel* note = NoteLabel(TOtherOptionsForm::Note(), this);
    note->setObjectName(u"lblNote"_s);
    note->setStyleSheet(NoteStyle());
    layout->addWidget(note);
    m_dataType = RadioGroup(this, layout, TOtherOptionsForm::DataFormatTitle(), u"SaveDataTypeRG"_s,
                            TOtherOptionsForm::DataFormatItems());
    m_softUpdate = RadioGroup(this, layout, TOtherOptionsForm::UpdateNoticeTitle(),
                              u"SoftUpdateRG"_s, TOtherOptionsForm::UpdateNoticeItems());
    m_closeChoice = RadioGroup(this, layout, TOtherOptionsForm::CloseTitle(), u"MinWhenCloseRG"_s,
                               TOtherOptionsForm::CloseItems());
    layout->addLayout(MakeButtonRow());
}

void TSetOptionFrm::ShowValues(const TSettings& settings)
{
    const TOtherOptionsForm form = TOtherOptionsForm::Load(settings);
    CheckRadio(m_dataType, form.dataFormat);
    CheckRadio(m_softUpdate, form.updateNotice);
    CheckRadio(m_closeChoice, form.closeChoice);
}

TStatus TSetOptionFrm::ReadValues(TSettings& settings)
{
    // The ids are radio indices, as RadioGroup numbers them, and -1 for a group with nothing
    // checked. The form's Save status is not passed on; an empty status is returned instead.
    TOtherOptionsForm{m_dataType->checkedId(), m_softUpdate->checkedId(),
                      m_closeChoice->checkedId()}
        .Save(settings);
    return {};
}

// ---- App-pair pool ----

// The secret column: shown masked, edited in a masked edit holding the row's secret.
class TAppSetFrm::TSecretDelegate final : public QStyledItemDelegate
{
public:
    // The delegate is a child of the window, so the window reference it holds lasts as long as the
    // delegate does.
    explicit TSecretDelegate(TAppSetFrm& window) : QStyledItemDelegate(&window), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(u"AppSecretEdit"_s);
        MaskWithStars(edit);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor is filled from m_keys rather than from the cell, because the cell holds only
        // the star mask. A row past the end of m_keys leaves the editor empty.
        if (index.row() < m_window.m_keys.size())
            static_cast<QLineEdit*>(editor)->setText(m_window.m_keys[index.row()].appSecret);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // Nothing is written to the model here. SecretEdited stores the secret in m_keys, puts the
        // mask into the cell and writes the row.
        m_window.SecretEdited(index.row(), static_cast<QLineEdit*>(editor)->text());
    }

private:
    TAppSetFrm& m_window;
};

TAppSetFrm::TAppSetFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, u"添加备用App参数"_s, {}, {}, parent)
{
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    QLabel* note =
        NoteLabel(u"现在每个正式测试环境的App "
                  u"Key只能调用10次左右，如果您下载宝贝数量不多，可在这里添加备用App "
                  u"\nKey和App "
                  u"Secret再“下载宝贝”，程序在主APP参数调用失败后会顺序使用这里添加的参数。添加参数"
                  u"\n的数量可以根据下载的宝贝数量决定，理论上的数量要大于实际下载的量。"_s,
                  this);
    note->setObjectName(u"lblNote"_s);
    note->setStyleSheet(NoteStyle());
    layout->addWidget(note);

    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(u"DBGrid1"_s);
    m_grid->setHorizontalHeaderLabels({u"AppKey"_s, u"AppSecret"_s});
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected cell start an edit without a double click.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // Only column 1, the secret, goes through the masking delegate. Keys are edited as plain
    // cells.
    m_grid->setItemDelegateForColumn(1, new TSecretDelegate(*this));
    layout->addWidget(m_grid, 1);
    // cellChanged also fires for setItem and setText made in code. m_filling marks those so
    // KeyEdited ignores them.
    connect(m_grid, &QTableWidget::cellChanged, this, &TAppSetFrm::KeyEdited);

    auto* footer = new QHBoxLayout;
    // target is called when the button is clicked, so it sees the current row at that moment. GoTo
    // then clamps the row it returns.
    const auto navigation = [this, footer](const QString& caption, const QString& name,
                                           auto target) {
        QPushButton* button = MakeButton(this, name, caption);
        footer->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, target] { GoTo(target(*this)); });
    };
    navigation(u"|◀"_s, u"btnFirst"_s, [](const TAppSetFrm&) { return 0; });
    // "Next" may return one past the last row, and "last" returns -1 on an empty list. GoTo clamps
    // the first and ignores the second.
    navigation(u"◀"_s, u"btnPrior"_s,
               [](const TAppSetFrm& w) { return std::max(0, w.m_grid->currentRow() - 1); });
    navigation(u"▶"_s, u"btnNext"_s,
               [](const TAppSetFrm& w) { return w.m_grid->currentRow() + 1; });
    navigation(u"▶|"_s, u"btnLast"_s, [](const TAppSetFrm& w) { return w.RowCount() - 1; });
    footer->addStretch(1);
    m_total = new QLabel(this);
    m_total->setObjectName(u"lblTotal"_s);
    footer->addWidget(m_total);
    layout->addLayout(footer);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = MakeButton(this, u"btnAdd"_s, u"&A添 加"_s);
    QPushButton* edit = MakeButton(this, u"btnEdit"_s, u"&E修 改 "_s);
    QPushButton* remove = MakeButton(this, u"btnDelete"_s, u"&D删 除"_s);
    QPushButton* refresh = MakeButton(this, u"btnRefresh"_s, u"&R刷 新"_s);
    m_test = MakeButton(this, u"btnTest"_s, u"&T测 试"_s);
    QPushButton* help = MakeButton(this, u"btnHelp"_s, u"&H帮 助"_s);
    for (QPushButton* button : {add, edit, remove, refresh, m_test, help})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TAppSetFrm::Append);
    connect(edit, &QPushButton::clicked, this, &TAppSetFrm::EditCurrent);
    connect(remove, &QPushButton::clicked, this, &TAppSetFrm::DeleteCurrent);
    connect(refresh, &QPushButton::clicked, this, &TAppSetFrm::ReadList);
    connect(m_test, &QPushButton::clicked, this, &TAppSetFrm::TestCurrent);
    connect(help, &QPushButton::clicked, this,
            [this] { Frontend().OpenPage(HelpPageAddress(u"/help/#AppBack")); });
    // The test button is available only when the context provides a testAppKey function.
    m_test->setEnabled(static_cast<bool>(Context().testAppKey));
}

void TAppSetFrm::ShowValues(const TSettings&)
{
    ReadList();
}

TStatus TAppSetFrm::ReadValues(TSettings&)
{
    // Every change is written as it is made; there is nothing left to save.
    return {};
}

void TAppSetFrm::hideEvent(QHideEvent* event)
{
    TOptionWindow::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimizing. Only a hide made by the
    // program drops the list.
    if (event->spontaneous())
        return;
    // Leaving the current cell posts an edit still open; then the list goes, secrets and all.
    m_grid->setCurrentIndex(QModelIndex());
    m_keys.clear();
    FillGrid();
}

void TAppSetFrm::ReadList()
{
    // The list is cleared first, so a missing pool or a failed read leaves an empty grid and a
    // total of 0.
    m_keys.clear();
    if (TKeyPool* pool = Context().keyPool) {
        TResult<QList<TAppKey>> keys = pool->ListKeys();
        if (keys)
            m_keys = std::move(keys).Value();
        else
            Frontend().Inform(keys.ErrorText());
    }
    FillGrid();
    // GoTo(0) selects the first row and does nothing on an empty list.
    GoTo(0);
}

void TAppSetFrm::FillGrid()
{
    // m_filling is set while cells are replaced, so the cellChanged signals they raise are not
    // taken as user edits.
    m_filling = true;
    m_grid->setRowCount(int(m_keys.size()));
    for (int row = 0; row < m_keys.size(); ++row) {
        m_grid->setItem(row, 0, new QTableWidgetItem(m_keys[row].appKey));
        m_grid->setItem(
            row, 1,
            new QTableWidgetItem(m_keys[row].appSecret.isEmpty() ? QString() : kSecretMask));
    }
    m_filling = false;
    ShowTotal();
}

void TAppSetFrm::ShowTotal()
{
    m_total->setText(u"合计："_s + QString::number(m_keys.size()));
}

void TAppSetFrm::GoTo(int row)
{
    // std::clamp needs a low bound not above the high one. On an empty list RowCount() - 1 would
    // be -1, so it returns first.
    if (m_keys.isEmpty())
        return;
    row = std::clamp(row, 0, RowCount() - 1);
    // The current column is kept, or column 0 when there is none (-1).
    m_grid->setCurrentCell(row, std::max(0, m_grid->currentColumn()));
}

void TAppSetFrm::KeyEdited(int row, int column)
{
    // Secrets never arrive here: column 1 changes come through the delegate, and its cell holds
    // only the mask.
    if (m_filling || column != 0 || row >= m_keys.size())
        return;
    const QString key = m_grid->item(row, 0)->text();
    // Leaving a cell with its text unchanged writes nothing.
    if (key == m_keys[row].appKey)
        return;
    m_keys[row].appKey = key;
    Post(row);
}

void TAppSetFrm::SecretEdited(int row, const QString& secret)
{
    if (row >= m_keys.size() || secret == m_keys[row].appSecret)
        return;
    m_keys[row].appSecret = secret;
    m_filling = true;
    // The mask goes into the cell under m_filling, so the cellChanged it raises is ignored.
    m_grid->item(row, 1)->setText(secret.isEmpty() ? QString() : kSecretMask);
    m_filling = false;
    Post(row);
}

void TAppSetFrm::Post(int row)
{
    TKeyPool* pool = Context().keyPool;
    TAppKey& key = m_keys[row];
    if (!pool)
        return;
    TStatus written;
    // Id 0 marks a row not yet in the pool. A new row stays unwritten while both its key and its
    // secret are empty, so an appended row that is left blank is never stored.
    if (key.id == 0) {
        if (key.appKey.isEmpty() && key.appSecret.isEmpty())
            return;
        TResult<qint64> added = pool->AddKey(key.appKey, key.appSecret);
        // The new id is kept so that later edits of this row update it instead of adding it again.
        if (added)
            key.id = added.Value();
        else
            written = added.Error();
    } else {
        written = pool->UpdateKey(key.id, key.appKey, key.appSecret);
    }
    // On failure the list is reloaded from the pool, which drops every unwritten local row and
    // edit.
    if (!written) {
        Frontend().Inform(written.ErrorText());
        ReadList();
    }
}

void TAppSetFrm::Append()
{
    // Append changes only m_keys and the grid. The pool sees the row only once Post finds a key or
    // secret in it.
    m_keys.append(TAppKey{});
    const int row = RowCount() - 1;
    m_filling = true;
    // The grid row count is raised to match m_keys, and both cells get items so that item() is
    // never null for this row.
    m_grid->setRowCount(RowCount());
    m_grid->setItem(row, 0, new QTableWidgetItem);
    m_grid->setItem(row, 1, new QTableWidgetItem);
    m_filling = false;
    ShowTotal();
    m_grid->setCurrentCell(row, 0);
    m_grid->setFocus();
}

void TAppSetFrm::EditCurrent()
{
    if (m_keys.isEmpty())
        return;
    if (m_grid->currentRow() < 0)
        GoTo(0);
    m_grid->setFocus();
    m_grid->editItem(m_grid->currentItem());
}

void TAppSetFrm::DeleteCurrent()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_keys.size())
        return;
    // A row with id 0 exists only here and is dropped without asking the pool. If the pool refuses
    // a delete, the list is reloaded and the row stays.
    if (const qint64 id = m_keys[row].id; id != 0 && Context().keyPool) {
        if (const TStatus removed = Context().keyPool->RemoveKey(id); !removed) {
            Frontend().Inform(removed.ErrorText());
            ReadList();
            return;
        }
    }
    m_keys.removeAt(row);
    m_filling = true;
    m_grid->removeRow(row);
    m_filling = false;
    ShowTotal();
}

void TAppSetFrm::TestCurrent()
{
    if (!Context().testAppKey)
        return;
    const int row = m_grid->currentRow();
    // With no current row an empty key pair is passed to the test.
    const TAppKey key = row >= 0 && row < m_keys.size() ? m_keys[row] : TAppKey{};
    m_test->setEnabled(false);
    // The callback turns the test button back on once the test reports back.
    Context().testAppKey(key.appKey, key.appSecret, this, [this] { m_test->setEnabled(true); });
}

// ---- address list ----

TAddrMgrFrm::TAddrMgrFrm(const TWindowContext& context, QWidget* parent)
    : TOptionWindow(context, kMarketWord + u"地址列表管理"_s, {}, {TWordList::AddressList}, parent)
{
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    m_memo = new TListMemo(context.frontend, context.files, u"AddressList"_s, this);
    layout->addWidget(m_memo, 1);
    layout->addLayout(MakeButtonRow());
}

void TAddrMgrFrm::ShowValues(const TSettings& settings)
{
    m_memo->SetLines(settings.List(TWordList::AddressList));
}

TStatus TAddrMgrFrm::ReadValues(TSettings& settings)
{
    settings.SetList(TWordList::AddressList, m_memo->Lines());
    return {};
}

// ---- software update ----

TUpdateSoftFrm::TUpdateSoftFrm(const TWindowContext& context, const QString& page, QWidget* parent)
    : TOptionWindow(context, u"软件升级"_s, {}, {}, parent), m_page(page)
{
    // The window is deleted when it closes, so the next opening builds a new browser.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 600);
    // A profile without a storage name keeps its cookies and cache in memory only.
    m_profile = new QWebEngineProfile(this);
    m_webPage = new QWebEnginePage(m_profile, this);
    m_browser = new QWebEngineView(this);
    m_browser->setObjectName(u"WebBrowser1"_s);
    m_browser->setPage(m_webPage);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* open = MakeButton(this, u"btnOpenInBrowser"_s, u"通过IE查看"_s);
    QPushButton* close = MakeButton(this, u"btnClose"_s, u"关闭"_s);
    buttons->addWidget(open);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(open, &QPushButton::clicked, this, [this] {
        if (!m_page.isEmpty())
            Frontend().OpenPage(m_page);
    });
    // close goes through QDialog::close, which deletes the window because of WA_DeleteOnClose.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    if (!m_page.isEmpty())
        m_browser->setUrl(QUrl(m_page));
}

TUpdateSoftFrm::~TUpdateSoftFrm()
{
    // The page has to go before its profile (children would go in the order they were made).
    delete m_browser;
    delete m_webPage;
    delete m_profile;
}

void TUpdateSoftFrm::ShowValues(const TSettings&)
{}

TStatus TUpdateSoftFrm::ReadValues(TSettings&)
{
    return {};
}

// ---- registration ----

void AddAuxWindows(TOptionWindows& windows)
{
    // Each factory call makes a new window. The proxy window's test asks for ConnectionCheckPage.
    windows.Add(u"Button5"_s, [](const TWindowContext& context, QWidget* parent) {
        return new TSetProxyFrm(context, ConnectionCheckPage(), parent);
    });
    windows.Add(u"Button9"_s, [](const TWindowContext& context, QWidget* parent) {
        return new TSetOptionFrm(context, parent);
    });
    windows.Add(u"bakBtn"_s, [](const TWindowContext& context, QWidget* parent) {
        return new TAppSetFrm(context, parent);
    });
    windows.Add(kAddressListWindow.toString(), [](const TWindowContext& context, QWidget* parent) {
        return new TAddrMgrFrm(context, parent);
    });
    windows.Add(kUpdateSoftWindow.toString(), [](const TWindowContext& context, QWidget* parent) {
        return new TUpdateSoftFrm(context, UpdatePageAddress(), parent);
    });
}

} // namespace shopharvest
