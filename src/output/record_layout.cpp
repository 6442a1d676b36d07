/*
 * Maps a data format to its seller-tool layout and gives a layout's picture extension as a QString
 * built from the shape's view.
 */
#include "output/record_layout.h"

namespace shopharvest {

QString TRecordLayout::PictureExtension() const
{
    return QString::fromUtf16(m_shape.pictureExtension.data(),
                              qsizetype(m_shape.pictureExtension.size()));
}

const TRecordLayout& RecordLayoutOf(TDataFormat format)
{
    switch (format) {
    case TDataFormat::SellerAssistant:
        return SellerAssistantLayout();
    case TDataFormat::SellerAssistantV4:
        return SellerAssistantV4Layout();
    case TDataFormat::Paipai:
        return PaipaiLayout();
    case TDataFormat::Alibaba:
        return AlibabaLayout();
    }
    // A value outside the four named formats falls back to the seller assistant layout.
    return SellerAssistantLayout();
}

} // namespace shopharvest
