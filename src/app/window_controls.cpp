/*
 * Makes the option windows' controls, each already parented and named, so callers only place them
 * in layouts.
 */
#include "app/window_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace shopharvest {

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    return check;
}

QComboBox* MakeCombo(QWidget* parent, const QString& name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

QSpinBox* MakeSpin(QWidget* parent, const QString& name, int low, int high)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    return spin;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QString& name)
{
    auto* label = new QLabel(text, parent);
    // An empty name leaves the label's default object name.
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Without this, a focused button would be pressed by Return instead of the window's default
    // one.
    button->setAutoDefault(false);
    return button;
}

QButtonGroup* MakeRadioGroup(QGroupBox* box, const QString& name, const QStringList& items,
                             Qt::Orientation orientation)
{
    box->setObjectName(name);
    auto* group = new QButtonGroup(box);
    // The layout is installed on box by its constructor; the casts give both branches one type.
    QBoxLayout* layout = orientation == Qt::Vertical
                             ? static_cast<QBoxLayout*>(new QVBoxLayout(box))
                             : static_cast<QBoxLayout*>(new QHBoxLayout(box));
    for (qsizetype index = 0; index < items.size(); ++index) {
        auto* button = new QRadioButton(items.at(index), box);
        // Items "a", "b" under name "Fmt" give buttons "Fmt0" and "Fmt1" with ids 0 and 1.
        button->setObjectName(name + QString::number(index));
        group->addButton(button, int(index));
        layout->addWidget(button);
    }
    // A vertical group gets no stretch.
    if (orientation == Qt::Horizontal)
        layout->addStretch(1);
    return group;
}

void CheckRadio(QButtonGroup* group, int id)
{
    // An id without a button falls back to button 0; an empty group checks nothing.
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
    else if (QAbstractButton* first = group->button(0))
        first->setChecked(true);
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    // The row has no parent until the caller adds it to a layout.
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets)
        row->addWidget(widget);
    row->addStretch(1);
    return row;
}

} // namespace shopharvest
