#pragma once

#include <initializer_list>

#include <QString>
#include <Qt>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace shopharvest {

// The controls of the option windows, each made with its object name (by which tests and the
// settings keys find it).
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption);
QComboBox* MakeCombo(QWidget* parent, const QString& name, const QStringList& items);
QSpinBox* MakeSpin(QWidget* parent, const QString& name, int low, int high);
QLineEdit* MakeEdit(QWidget* parent, const QString& name);
QLabel* MakeLabel(QWidget* parent, const QString& text, const QString& name = {});
// A button that Return does not press (the window's save button is its default).
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
// The radio buttons of items in box, laid out in it; a button's id is its item's index and its
// object name the group's name followed by that index.
QButtonGroup* MakeRadioGroup(QGroupBox* box, const QString& name, const QStringList& items,
                             Qt::Orientation orientation = Qt::Vertical);
// Checks the button of id; a value no button stands for checks the first.
void CheckRadio(QButtonGroup* group, int id);
// A row of widgets, left-aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets);

} // namespace shopharvest
