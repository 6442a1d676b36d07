#pragma once

#include "cli/cli.h"

namespace shopharvest {

// One factory per command; the command table lists them.
TCliCommand ApiKeyCommand();
TCliCommand ClassifyCommand();
TCliCommand DownloadCommand();
TCliCommand ExportCommand();
TCliCommand FetchCommand();
TCliCommand ItemCommand();
TCliCommand ItemsCommand();
TCliCommand ListCommand();
TCliCommand LoginCommand();
TCliCommand PageCommand();
TCliCommand RulesCommand();
TCliCommand SettingsCommand();
TCliCommand TemplatesCommand();
TCliCommand VersionCommand();

} // namespace shopharvest
