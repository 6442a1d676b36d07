#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <QString>

#include "items/data_format.h"
#include "items/download_item.h"
#include "items/item_record.h"

namespace shopharvest {

// How a cell is written; the layout's column table decides, never the value.
enum class TCellQuoting
{
    Plain,  // the value; a double quote becomes an apostrophe so that no cell opens a quote
    Quoted, // the value in double quotes, its inner double quotes doubled
    // The value with its double quotes doubled but not wrapped (wrapped as well when it begins
    // with one): the wireless description, whose markup the seller tool reads back that way.
    Doubled,
};

// The column tables' shorthands.
inline constexpr TCellQuoting kPlain = TCellQuoting::Plain;
inline constexpr TCellQuoting kQuoted = TCellQuoting::Quoted;

enum class TCellSource : std::uint8_t
{
    Field,    // a column field of the record
    Member,   // a column the record holds by member (TItemColumns)
    Fixed,    // the same text in every row
    Pictures, // the picture cells of the Paipai layout
};

// One column of a layout. The key and caption default to the field's own (item_record's
// table); a layout names them only where its words differ.
struct TLayoutColumn
{
    TCellSource source = TCellSource::Field;
    TColumnField field = TColumnField::title;
    QString TItemColumns::*member = nullptr;
    TCellQuoting quoting = TCellQuoting::Plain;
    std::u16string_view caption = {};
    std::u16string_view key = {};
    std::u16string_view fixed = {};
};

constexpr TLayoutColumn Col(TColumnField field, TCellQuoting quoting,
                            std::u16string_view caption = {})
{
    return {.field = field, .quoting = quoting, .caption = caption};
}

constexpr TLayoutColumn Keyed(std::u16string_view key, TColumnField field, TCellQuoting quoting,
                              std::u16string_view caption = {})
{
    return {.field = field, .quoting = quoting, .caption = caption, .key = key};
}

constexpr TLayoutColumn Keyed(std::u16string_view key, QString TItemColumns::*member,
                              TCellQuoting quoting, std::u16string_view caption)
{
    return {.source = TCellSource::Member,
            .member = member,
            .quoting = quoting,
            .caption = caption,
            .key = key};
}

// The cells of the Paipai layout's picture column.
inline constexpr int kPictureCells = 5;

// What a layout's file looks like: its columns, its header lines and its picture files.
struct TLayoutShape
{
    std::span<const TLayoutColumn> columns;
    std::u16string_view firstLine; // written before the other header lines when not empty
    bool keyLine = false;          // a line of column keys before the caption line
    bool trailingTab = false;      // a row ends with a TAB before its CR LF
    std::u16string_view pictureExtension = u".tbi"; // the item's picture files
};

// One seller-tool layout: the shape of its file and the completion of an item's record for
// it. A layout lives in its own file under output/layouts/ and is named once in
// RecordLayoutOf.
class TRecordLayout : public TRecordCompletion
{
public:
    explicit TRecordLayout(const TLayoutShape& shape) : m_shape(shape) {}

    const TLayoutShape& Shape() const { return m_shape; }
    QString PictureExtension() const;

private:
    TLayoutShape m_shape;
};

// The layout of a data format.
const TRecordLayout& RecordLayoutOf(TDataFormat format);

// The layouts, each in its own file.
const TRecordLayout& SellerAssistantLayout();
const TRecordLayout& SellerAssistantV4Layout();
const TRecordLayout& PaipaiLayout();
const TRecordLayout& AlibabaLayout();

} // namespace shopharvest
