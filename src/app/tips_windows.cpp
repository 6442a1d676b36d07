/*
 * Builds three small tips dialogs: the welcome tips of a list job, the data-format choice of an
 * item job and the close question. Each is read after it has run, through DontRemindAgain,
 * DataFormat or Answer, and the caller decides what accept and reject lead to. The help buttons
 * and the link open their pages through the frontend, with addresses made by HelpPageAddress from
 * the site constant and a page path.
 */
#include "app/tips_windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "jobs/frontend.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// "确定" and "取消" of a tips window, closing it with accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog& window)
{
    // The box is a child of window and is deleted with it; its accepted and rejected signals close
    // the window.
    auto* buttons = new QDialogButtonBox(&window);
    buttons->addButton(u"确定"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    return buttons;
}

const QString kHelpSite = u"https://shopharvest.example.com"_s;

QLabel* WrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Word wrap lets the long notice break over lines.
    label->setWordWrap(true);
    return label;
}

} // namespace

QString HelpPageAddress(QStringView page)
{
    // The page is appended as given, so it is expected to start with "/": "/help/" gives the site
    // followed by "/help/".
    return kHelpSite + page;
}

TWelcomeTipsFrm::TWelcomeTipsFrm(TFrontend& frontend, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TWelcomeTipsFrm"_s);
    setWindowTitle(u"温馨提示"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappedLabel(
        u"欢迎使用！第一次使用之前，请先阅读“选项”页面中的使用说明，了解如何设置下载选项、"
        u"如何下载店铺或者分类列表，以及如何下载宝贝。"_s,
        this));
    m_notice = new QCheckBox(u"不再提醒"_s, this);
    m_notice->setObjectName(u"Chk_Notice"_s);
    layout->addWidget(m_notice);

    auto* buttons = new QHBoxLayout;
    auto* steps = new QPushButton(u"简要操作步骤>>"_s, this);
    auto* tutorial = new QPushButton(u"软件详细教程>>"_s, this);
    auto* ok = new QPushButton(u"确定"_s, this);
    auto* cancel = new QPushButton(u"取消"_s, this);
    ok->setDefault(true);
    // No button is auto-default, and only "确定" is the default, so Return presses "确定" even while a
    // help button has focus.
    for (QPushButton* button : {steps, tutorial, ok, cancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(steps, &QPushButton::clicked, this,
            [&frontend] { frontend.OpenPage(HelpPageAddress(u"/help/#QuickSteps")); });
    connect(tutorial, &QPushButton::clicked, this,
            [&frontend] { frontend.OpenPage(HelpPageAddress(u"/help/")); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TWelcomeTipsFrm::DontRemindAgain() const
{
    return m_notice->isChecked();
}

TWelcome2TipsFrm::TWelcome2TipsFrm(TFrontend& frontend, int dataFormat, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"TWelcome2TipsFrm"_s);
    setWindowTitle(u"温馨提示：请先选择软件下载的数据格式"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappedLabel(
        u"淘宝助理有多个版本，不同版本的数据格式并不相同，请选择本机淘宝助理对应的数据格式。"
        u"以后也可以在“选项”页面中更改该选择。"_s,
        this));
    auto* group = new QGroupBox(u"请选择数据格式"_s, this);
    group->setObjectName(u"VersionRG"_s);
    auto* groupLayout = new QVBoxLayout(group);
    // The group belongs to the dialog; button ids 0 to 3 are the data-format numbers in the order
    // of names.
    m_formats = new QButtonGroup(this);
    const QString names[] = {u"最新版本：淘宝助理V5.X版"_s, u"经典稳定版本：淘宝助理V4.X版"_s,
                             u"拍拍助理数据格式"_s, u"阿里巴巴数据格式"_s};
    for (int index = 0; index < 4; ++index) {
        auto* button = new QRadioButton(names[index], group);
        m_formats->addButton(button, index);
        groupLayout->addWidget(button);
    }
    // A dataFormat with no button (below 0 or above 3) checks the first format.
    if (QAbstractButton* chosen = m_formats->button(dataFormat))
        chosen->setChecked(true);
    else
        m_formats->button(0)->setChecked(true);
    layout->addWidget(group);

    // The href is only there to make a link; the handler ignores it and opens the version help
    // page.
    auto* versionLink = new QLabel(u"<a href=\"#\">如何查看本机淘宝助理的版本&gt;&gt;</a>"_s, this);
    connect(versionLink, &QLabel::linkActivated, this,
            [&frontend] { frontend.OpenPage(HelpPageAddress(u"/help/TbVersion.asp")); });
    layout->addWidget(versionLink);
    m_notice = new QCheckBox(u"不再提醒"_s, this);
    m_notice->setObjectName(u"Chk_Notice"_s);
    layout->addWidget(m_notice);
    layout->addWidget(OkCancelButtons(*this));
}

int TWelcome2TipsFrm::DataFormat() const
{
    // With no button checked, checkedId is -1 and 0 is returned.
    return m_formats->checkedId() < 0 ? 0 : m_formats->checkedId();
}

bool TWelcome2TipsFrm::DontRemindAgain() const
{
    return m_notice->isChecked();
}

TCloseTipsFrm::TCloseTipsFrm(bool minimiseToTray, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TCloseTipsFrm"_s);
    setWindowTitle(u"关闭提示"_s);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(u"您点击了关闭按钮，您是想:"_s, this);
    auto* groupLayout = new QVBoxLayout(group);
    m_choice = new QButtonGroup(this);
    auto* toTray = new QRadioButton(u"最小化到系统托盘区，不退出程序"_s, group);
    auto* quit = new QRadioButton(u"退出程序"_s, group);
    m_choice->addButton(toTray, 0);
    m_choice->addButton(quit, 1);
    groupLayout->addWidget(toTray);
    groupLayout->addWidget(quit);
    (minimiseToTray ? toTray : quit)->setChecked(true);
    layout->addWidget(group);
    m_notice = new QCheckBox(u"不再提醒"_s, this);
    layout->addWidget(m_notice);
    layout->addWidget(OkCancelButtons(*this));
}

TCloseTipsAnswer TCloseTipsFrm::Answer() const
{
    // Id 0 is the tray button; askAgain is the opposite of the "不再提醒" box.
    return {m_choice->checkedId() == 0, !m_notice->isChecked()};
}

} // namespace shopharvest
