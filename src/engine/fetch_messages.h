#pragma once

namespace shopharvest {

// The fetch's error texts, shown to the user after the caller's own prefix.
inline constexpr char16_t kPageTimeoutText[] =
    u"读取页面超出设定时间，请根据实际情况调整超时时间！";
inline constexpr char16_t kFileTimeoutText[] =
    u"下载文件超出设定时间，请检查文件是否有效，可根据实际情况调整超时时间！";
inline constexpr char16_t kPageIncompleteText[] = u"当前页面读取不完整，请确认当前网络状况良好！";
inline constexpr char16_t kFileIncompleteText[] = u"当前文件下载不完整，请确认当前网络状况良好！";
// Put between the reason phrase and the status number of a failed answer.
inline constexpr char16_t kErrorCodeText[] = u" ErrorCode:";

// Limits that keep a hostile or broken answer from exhausting memory.
inline constexpr char16_t kBodyTooLargeText[] =
    u"服务器返回的数据超过 64 MB，已停止读取，请确认链接是否正确！";
inline constexpr char16_t kInflatedTooLargeText[] =
    u"解压后的数据超过 256 MB，已停止读取，请确认链接是否正确！";
inline constexpr char16_t kBadGzipText[] = u"压缩数据无法解压，数据已损坏：";
inline constexpr char16_t kTooManyRedirectsText[] = u"链接跳转超过 20 次，已停止读取：";
inline constexpr char16_t kBadRedirectText[] = u"链接跳转到不支持的地址，已停止读取：";
// Put before the answer's address.
inline constexpr char16_t kHeaderTooLargeText[] =
    u"服务器返回的应答头过大（单行超过 100 KB），已停止读取：";

// Certificates. The host is put between the two parts of kCertificateText, the library's own
// reason after them.
inline constexpr char16_t kCertificateText[] = u"无法确认网站 ";
inline constexpr char16_t kCertificateReasonText[] =
    u" 的安全证书（证书不受信任，或不属于这个网站），已拒绝连接。原因：";
// Put before the file's path and the reason.
inline constexpr char16_t kCaFileText[] = u"无法读取附加的证书颁发机构文件（SHOPHARVEST_CA_FILE 或 "
                                          u"ProxyOption/CaFile）：";

} // namespace shopharvest
