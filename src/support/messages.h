#pragma once

#include <QString>

namespace shopharvest {

// The advice that ends many error messages, and the block that tells the user where to get
// help; every message that asks the user to retry uses these.
inline constexpr char16_t kRetryAdvice[] =
    u"请重试该功能，如果仍然出现该问题，请联系我们协助解决！";
inline constexpr char16_t kSupportContact[] =
    u"\r\n\r\n联系我们：请到 ShopHarvest 的问题反馈页面留言，并附上运行日志。";
// The item word of this edition, used in many messages.
inline constexpr char16_t kItemWord[] = u"宝贝";

inline QString RetryAdviceWithContact()
{
    return QString::fromUtf16(kRetryAdvice) + QString::fromUtf16(kSupportContact);
}

} // namespace shopharvest
