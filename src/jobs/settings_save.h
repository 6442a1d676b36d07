#pragma once

#include <span>

#include "config/option_registry.h"

namespace shopharvest {

class TFrontend;
class TSettings;
class TSettingsFile;

// Saves the sections a job's start changed (a tip's answer); what did not go as asked reaches
// the user: the warnings, then the failure with the support contact. settingsFile may be null
// (nothing is saved).
void SaveStartSettings(TFrontend& frontend, const TSettingsFile* settingsFile,
                       const TSettings& settings, std::span<const TSection> sections);

} // namespace shopharvest
