/*
 * Saves the given settings sections through the settings file, then tells the user each warning
 * and, when the save fails, a failure message with the support contact.
 */
#include "jobs/settings_save.h"

#include "config/settings_file.h"
#include "config/settings_messages.h"
#include "jobs/frontend.h"
#include "support/messages.h"

namespace shopharvest {

void SaveStartSettings(TFrontend& frontend, const TSettingsFile* settingsFile,
                       const TSettings& settings, std::span<const TSection> sections)
{
    if (!settingsFile)
        return;
    const auto saved = settingsFile->Save(settings, sections);
    // Warnings are shown even when the save succeeded.
    for (const QString& warning : saved.Warnings())
        frontend.Inform(warning);
    if (!saved)
        frontend.Inform(kSaveSettingsFailedText.toString() + kSupportContact);
}

} // namespace shopharvest
