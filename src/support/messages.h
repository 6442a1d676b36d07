#pragma once

#include <QString>
#include <QStringView>

namespace shopharvest {

// The advice that ends many error messages, and the block that tells the user where to get
// help; every message that asks the user to retry uses these.
inline constexpr QStringView kRetryAdvice =
    u"请重试该功能，如果仍然出现该问题，请联系我们协助解决！";
inline constexpr QStringView kSupportContact =
    u"\r\n\r\n联系我们：请到 ShopHarvest 的问题反馈页面留言，并附上运行日志。";

inline QString RetryAdviceWithContact()
{
    return kRetryAdvice.toString() + kSupportContact;
}

} // namespace shopharvest
