#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QString>

#include "app/option_window.h"
#include "rules/desc_template_form.h"
#include "support/result.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace shopharvest {

class TDescTemplateStore;
class TFrontend;

// The editor of one description template ("宝贝描述 批量编辑"): the mode combo chooses the page
// of its texts and switches; the token labels insert their token where the caret stands in the
// text box last used on the shown page. Saving hands the edited template to whoever opened the
// editor (who keeps it on disk); a refusal is told and the editor stays open with the values.
class TEditDescFrm final : public QDialog
{
    Q_OBJECT

public:
    using TStoreTemplate = std::function<TResult<TDescTemplate>(const TDescTemplate&)>;

    explicit TEditDescFrm(TFrontend& frontend, QWidget* parent = nullptr);

    // Shows stored (a new template's defaults, or one from the list); saving calls store.
    void Edit(const TDescTemplate& stored, TStoreTemplate store);

private:
    void Save();
    void ShowForm(const TDescTemplateForm& form);
    TDescTemplateForm ReadForm() const;
    void InsertToken(const QString& token);
    QPlainTextEdit* MemoOf(TTemplateList list) const { return m_memos[static_cast<int>(list)]; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    struct TSwitchBox
    {
        TDescSwitchSet set;
        TFuzzyFlag flag;
        QCheckBox* box;
    };

    TFrontend& m_frontend;
    TDescTemplate m_stored;
    TStoreTemplate m_store;
    QComboBox* m_mode;
    QStackedWidget* m_pages;
    std::array<QPlainTextEdit*, kTemplateListCount> m_memos{};
    std::vector<TSwitchBox> m_switches;
    QPointer<QPlainTextEdit> m_lastMemo;
};

// The list of description templates ("宝贝描述 批量编辑 模板选择"): one row per template in run
// order, its caption button (which opens the editor, as "修改" does) and "修改", "删除", "向下",
// "向上". Unlike the other option windows it has nothing to save on a button: every change is
// kept on disk at once, a failed one is told, and the rows show the list as it is then. A new
// template reaches the list only when its editor saves it. The list is read from disk each
// time the window is shown.
class TBatchEditDescFrm final : public TOptionWindow
{
    Q_OBJECT

public:
    explicit TBatchEditDescFrm(const TWindowContext& context, QWidget* parent = nullptr);
    ~TBatchEditDescFrm() override;

protected:
    void ShowValues(const TSettings& settings) override;
    TStatus ReadValues(TSettings& settings) override;

private:
    void ShowRows();
    void OpenEditor(const QString& folder);
    void Changed(const TStatus& status);

    std::unique_ptr<TDescTemplateStore> m_store;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    TEditDescFrm* m_editor;
};

// Registers the template list under the name of its options-page button.
void AddTemplateWindows(TOptionWindows& windows);

} // namespace shopharvest
