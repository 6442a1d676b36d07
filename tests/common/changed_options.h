#pragma once

#include <QStringList>

#include "config/settings.h"

// The options whose values differ between two settings, as "SECTION/key", sorted: what a save
// changed, for tests that a window's save touches exactly its own keys.
inline QStringList ChangedOptions(const shopharvest::TSettings& before,
                                  const shopharvest::TSettings& after)
{
    QStringList changed;
    for (const shopharvest::TOptionDef& def : shopharvest::AllOptions()) {
        if (!(before.Value(def.id) == after.Value(def.id)))
            changed.append(shopharvest::SectionDef(def.section).Name().toString() + u'/' +
                           def.Key().toString());
    }
    changed.sort();
    return changed;
}
