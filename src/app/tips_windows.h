#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace shopharvest {

class TFrontend;

// The start tips of a list job: a short pointer to the instructions, "不再提醒", and two help
// links. Accepted means the job goes on.
class TWelcomeTipsFrm final : public QDialog
{
    Q_OBJECT

public:
    // The help links open through frontend (the browser).
    explicit TWelcomeTipsFrm(TFrontend& frontend, QWidget* parent = nullptr);

    bool DontRemindAgain() const;

private:
    QCheckBox* m_notice;
};

// The data-format tips of an item job: the seller tool's data format to write, chosen once
// more before the job (the options page holds the same choice).
class TWelcome2TipsFrm final : public QDialog
{
    Q_OBJECT

public:
    TWelcome2TipsFrm(TFrontend& frontend, int dataFormat, QWidget* parent = nullptr);

    int DataFormat() const;
    bool DontRemindAgain() const;

private:
    QButtonGroup* m_formats;
    QCheckBox* m_notice;
};

// What the close tips window was answered: minimise to the tray instead of closing, and
// whether to ask again next time.
struct TCloseTipsAnswer
{
    bool minimiseToTray = true;
    bool askAgain = true;
};

// The close tips window ("关闭提示"): shown when the window is closed while noticeagain is on.
class TCloseTipsFrm final : public QDialog
{
    Q_OBJECT

public:
    TCloseTipsFrm(bool minimiseToTray, QWidget* parent = nullptr);

    TCloseTipsAnswer Answer() const;

private:
    QButtonGroup* m_choice;
    QCheckBox* m_notice;
};

// The pages of the maker's web site the tips windows open.
QString HelpPageAddress(QStringView page);

} // namespace shopharvest
