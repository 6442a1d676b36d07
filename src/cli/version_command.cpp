/*
 * Prints the program name with the build's SHOPHARVEST_VERSION and the running Qt version, as one
 * text line or one JSON object.
 */
#include "cli/commands.h"

namespace shopharvest {

namespace {

int RunVersion(TCliContext& context)
{
    if (!context.args.isEmpty())
        return context.UsageError(QStringLiteral("version takes no arguments"));
    // The macro is defined at build time. qVersion() reports the Qt library actually loaded, which
    // may differ from the Qt version the program was built against.
    const QString version = QStringLiteral(SHOPHARVEST_VERSION);
    if (context.json) {
        context.PrintJson({{"program", "shopharvest-cli"},
                           {"version", version.toStdString()},
                           {"qt", qVersion()}});
    } else {
        context.out << "shopharvest-cli " << version << " (Qt " << qVersion() << ")\n";
    }
    return kExitDone;
}

} // namespace

TCliCommand VersionCommand()
{
    return {QStringLiteral("version"), QStringLiteral("print the program's version"),
            QStringLiteral("Usage: shopharvest-cli version\n\nPrints the program's version.\n"),
            RunVersion};
}

} // namespace shopharvest
