#pragma once

#include <QList>
#include <QString>

#include "app/option_window.h"
#include "engine/connection_check.h"
#include "engine/proxy_form.h"
#include "store/key_pool.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace shopharvest {

// The name of the software-update window (no button of the options page opens it).
inline constexpr QStringView kUpdateSoftWindow = u"UpdateSoft";

// The update page of the maker's web site.
QString UpdatePageAddress();

// The proxy settings (section ProxyOption) and the test of the connection they give.
class TSetProxyFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    // checkPage: the page the connection test asks for.
    explicit TSetProxyFrm(const TWindowContext& context,
                          const QString& checkPage = ConnectionCheckPage(),
                          QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TProxyForm Form() const;
    void ChoiceChanged();
    void StartTest();
    void ShowResult(const QString& text, const QString& color);

    QString m_checkPage;
    QButtonGroup* m_choice = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QList<QWidget*> m_serverControls; // the four edits and their labels
    QLabel* m_result = nullptr;
    QPushButton* m_test = nullptr;
    TConnectionCheck m_check;
};

// The data format, the update notice and what the close button does.
class TSetOptionFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    explicit TSetOptionFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    QButtonGroup* m_dataType = nullptr;
    QButtonGroup* m_softUpdate = nullptr;
    QButtonGroup* m_closeChoice = nullptr;
};

// The spare open-platform pairs (table SetApp) in an editable grid. Every change is written at
// once, the key to the table and the secret to the secret store; the grid shows the secret
// masked and keeps the list only while the window is open.
class TAppSetFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    explicit TAppSetFrm(const TWindowContext& context, QWidget* parent = nullptr);

    int RowCount() const { return int(m_keys.size()); }

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;
    void hideEvent(QHideEvent* event) override;

private:
    class TSecretDelegate;

    void ReadList();
    void FillGrid();
    void ShowTotal();
    void GoTo(int row);
    void KeyEdited(int row, int column);
    void SecretEdited(int row, const QString& secret);
    // Writes a row's pair: a new row is added once it holds a key or a secret.
    void Post(int row);
    void Append();
    void EditCurrent();
    void DeleteCurrent();
    void TestCurrent();

    QTableWidget* m_grid = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_test = nullptr;
    QList<TAppKey> m_keys; // the grid's rows; ID 0 for a row not written yet
    bool m_filling = false;
};

// The address history (word list AddressList) in the shared list editor.
class TAddrMgrFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    explicit TAddrMgrFrm(const TWindowContext& context, QWidget* parent = nullptr);

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    TListMemo* m_memo = nullptr;
};

// The maker's update page. "关闭" frees the window, so the next opening makes it anew.
class TUpdateSoftFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    // page: the update page; nothing is loaded when it is empty.
    TUpdateSoftFrm(const TWindowContext& context, const QString& page, QWidget* parent = nullptr);
    ~TUpdateSoftFrm() override;

    QWebEngineView* Browser() const { return m_browser; }
    QString Page() const { return m_page; }

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    QString m_page;
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_webPage = nullptr;
    QWebEngineView* m_browser = nullptr;
};

// Registers the proxy ("Button5"), other-options ("Button9"), App-pair pool ("bakBtn"),
// address-list (kAddressListWindow) and software-update (kUpdateSoftWindow) windows.
void AddAuxWindows(TOptionWindows& windows);

} // namespace shopharvest
