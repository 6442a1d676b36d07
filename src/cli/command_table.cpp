/*
 * Lists every command once, in the order the main help shows them. The array is built on the first
 * call and lives for the program's run.
 */
#include "cli/cli.h"

#include "cli/commands.h"

namespace shopharvest {

std::span<const TCliCommand> CliCommands()
{
    static const TCliCommand kCommands[] = {
        ClassifyCommand(),  FetchCommand(),  PageCommand(),  ListCommand(),    ItemsCommand(),
        DownloadCommand(),  ExportCommand(), ItemCommand(),  RulesCommand(),   SettingsCommand(),
        TemplatesCommand(), ApiKeyCommand(), LoginCommand(), VersionCommand(),
    };
    return kCommands;
}

} // namespace shopharvest
