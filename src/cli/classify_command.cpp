/*
 * Normalises each address given, classifies it and prints one result per address, without fetching
 * anything.
 */
#include "cli/commands.h"

#include "cli/address_forms.h"

#include "sources/address_kind.h"

namespace shopharvest {

namespace {

int RunClassify(TCliContext& context)
{
    // With no address nothing goes to out and the exit status is 2.
    if (context.args.isEmpty())
        return context.UsageError(QStringLiteral("classify needs at least one address"));
    // Each argument gives its own line or JSON object, in the order given. Only the JSON form also
    // says whether the kind starts a list job.
    for (const QString& input : context.args) {
        const QString address = NormalizeAddress(input);
        const TAddressKind kind = ClassifyAddress(address);
        if (context.json) {
            context.PrintJson({{"input", input.toStdString()},
                               {"address", address.toStdString()},
                               {"kind", kind},
                               {"name", AddressKindName(kind).toStdString()},
                               {"listJob", StartsListJob(kind)}});
        } else {
            context.out << address << '\t' << kind << '\t' << AddressKindName(kind) << '\n';
        }
    }
    return kExitDone;
}

} // namespace

TCliCommand ClassifyCommand()
{
    return {
        QStringLiteral("classify"), QStringLiteral("normalise addresses and tell their kinds"),
        QStringLiteral("Usage: shopharvest-cli classify ADDRESS...\n\n"
                       "Prints, for each address, its normalised form, its kind number and the\n"
                       "kind's name, separated by tabs (--json: one object each). Nothing is\n"
                       "fetched.\n\n") +
            AddressFormsText(),
        RunClassify};
}

} // namespace shopharvest
