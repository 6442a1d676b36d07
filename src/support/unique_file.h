#pragma once

#include <functional>

#include <QString>

#include "support/result.h"

namespace shopharvest {

enum class TFileEncoding
{
    Utf8,
    SystemCodePage, // GBK (written as GB18030, its superset), what the seller tools read
};

// Gives the first-choice name of a new file; tests give fixed names.
using TUniqueNameMaker = std::function<QString()>;

// How often SaveUniqueFile tries a new name after a failed save before it gives up.
inline constexpr int kUniqueFileTries = 16;

// Saves text as a new file in folder (made with its parents) and gives the file's name
// without the folder. The name is a new GUID in braces (or the time "yyyyMMddHHmmsszzz"
// when no GUID can be made); while a file of that name exists the numbers 0, 1, 2, ... are
// appended one after the other. A failed save tries the name + "_" + n again, at most
// kUniqueFileTries times, then gives the last error. An existing file is never overwritten,
// and a file whose writing failed is removed.
[[nodiscard]] TResult<QString> SaveUniqueFile(const QString& text, const QString& folder,
                                              const QString& extension, TFileEncoding encoding,
                                              const TUniqueNameMaker& makeName = {});

} // namespace shopharvest
