#pragma once

#include <QByteArray>

#include "support/result.h"

namespace shopharvest {

// The workbook (an .xlsx archive as libxlsxwriter writes it) with every number of its worksheets
// written in the fewest digits that read back as the same value (at most 15 significant digits,
// as the spreadsheet keeps them): the library writes 17, so that 64.4 reads 64.40000000000001
// in the file. Every other part of the archive is kept byte for byte.
[[nodiscard]] TResult<QByteArray> WithShortNumbers(const QByteArray& workbook);

} // namespace shopharvest
