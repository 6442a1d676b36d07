#pragma once

#include <initializer_list>

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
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
// A row of widgets, left-aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets);

} // namespace shopharvest
