#include "config/legacy_text.h"

#include <QStringDecoder>

namespace shopharvest {

QString DecodeSettingsText(const QByteArray& bytes)
{
    static constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(kUtf8Bom))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    // An editor's "Unicode" save: UTF-16 with its byte-order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;

    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    if (!gb18030.isValid())
        return text; // no ICU: the replacement characters show what could not be read
    return gb18030.decode(bytes);
}

bool CanDecodeGb18030()
{
    return QStringDecoder("GB18030").isValid();
}

} // namespace shopharvest
