#pragma once

#include <QString>
#include <QStringList>

namespace shopharvest {

class TSettings;

// The other-options window's three choices: the data format of the downloaded file
// (SaveDataType), the update notice (SoftUpdate) and what the close button does
// (MinWhenClose). Each choice is the index of its group's captions.
struct TOtherOptionsForm
{
    int dataFormat = 0;
    int updateNotice = 0;
    int closeChoice = 1; // 0 hides into the tray, 1 quits

    static TOtherOptionsForm Load(const TSettings& settings);
    static QString Note();
    // The group titles and their captions, in the order the window shows them.
    static QString DataFormatTitle();
    static QStringList DataFormatItems();
    static QString UpdateNoticeTitle();
    static QStringList UpdateNoticeItems();
    static QString CloseTitle();
    static QStringList CloseItems();
    void Save(TSettings& settings) const;
};

} // namespace shopharvest
