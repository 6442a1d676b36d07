#pragma once

#include <QStringView>

#include "support/messages.h"

namespace shopharvest {

// Message texts of the settings shown to the user; each failure text is followed by the
// support contact block where it is shown.
inline constexpr QStringView kSaveSettingsFailedText =
    u"保存参数失败，请重新打开软件，如果仍然出现该问题，请联系我们协助解决！";
inline constexpr QStringView kLoadSettingsFailedText =
    u"初始化参数失败，请重新打开软件，如果仍然出现该问题，请联系我们协助解决！";
inline constexpr QStringView kSaveSettingsDoneText = u"保存成功！";
inline constexpr QStringView kRestoreQuestionText =
    u"是否需要将软件所有的选项还原到最初(默认)的设置？";
inline constexpr QStringView kRestoreFailedText =
    u"还原失败，请重试该功能，如果仍然出现该问题，请联系我们协助解决！";
inline constexpr QStringView kSaveFolderFailedText = u"将“保存文件”路径写入配置文件失败，原因：";
inline constexpr QStringView kAddressListSaveFailedText =
    u"店铺地址保存失败，请重试该功能，如果仍然出现该问题，请联系我们协助解决！";

} // namespace shopharvest
