/*
 * Implements the apikey command: a test of one App key pair at the settings' gateway, and the
 * upkeep of the spare pairs kept in the item database. RunApiKey splits on the first argument,
 * RunTest loads the settings before it reads the secret, and RunPool checks every argument before
 * it opens the store. Secrets come in only through ReadSecret, as one line of standard input, and
 * the listing shows only whether one is set. Problems go to err with exit status 1, bad arguments
 * with status 2.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include <QDateTime>

#include "cli/cli_settings.h"
#include "engine/fetch_settings.h"
#include "items/open_platform.h"
#include "jobs/open_platform_check.h"
#include "store/item_database.h"
#include "store/item_store.h"
#include "store/key_pool.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli apikey test KEY\n"
    "       shopharvest-cli apikey pool list\n"
    "       shopharvest-cli apikey pool add KEY\n"
    "       shopharvest-cli apikey pool delete ID\n"
    "       shopharvest-cli apikey pool reset\n"
    "\n"
    "The open platform's App key pairs. The App Secret is never taken from the command line:\n"
    "it is read from standard input (one line), or asked for without echo on a terminal, and\n"
    "it is never printed.\n"
    "\n"
    "  test KEY        tests the pair at the gateway of the settings (TOPAPP/ApiGateway) and\n"
    "                  prints what the options page shows; exit 1 when the test failed\n"
    "  pool list       the spare pairs (table SetApp): ID, App Key, whether a secret is set,\n"
    "                  and the state (free, in use, used up)\n"
    "  pool add KEY    adds a spare pair; its secret goes to the secret store\n"
    "  pool delete ID  removes a spare pair and its secret\n"
    "  pool reset      makes every spare pair free again\n");

// One line of standard input; on a terminal it is asked for without echo.
QString ReadSecret(TCliContext& context)
{
    // Echo is turned off only on a terminal; piped input is read as it comes, with no prompt, so a
    // script can feed the secret.
    const bool terminal = isatty(fileno(stdin));
    termios saved{};
    if (terminal) {
        context.err << "App Secret: ";
        context.err.flush();
        if (tcgetattr(fileno(stdin), &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also drops input typed before the change, so nothing typed early is taken
            // as the secret.
            tcsetattr(fileno(stdin), TCSAFLUSH, &quiet);
        }
    }
    QTextStream in(stdin);
    QString secret = in.readLine();
    if (terminal) {
        // The saved attributes are put back first; the newline then stands in for the Enter key,
        // which was not echoed.
        tcsetattr(fileno(stdin), TCSAFLUSH, &saved);
        context.err << '\n';
        context.err.flush();
    }
    // readLine drops the line end, but the CR of a CRLF line stays: "s3cret\r" becomes "s3cret".
    while (secret.endsWith(u'\r') || secret.endsWith(u'\n'))
        secret.chop(1);
    return secret;
}

// text is taken by value so that its CRLF line ends can be turned into LF before it is printed.
void PrintMessage(TCliContext& context, const char* event, QString text, bool passed)
{
    text.replace(u"\r\n"_s, u"\n"_s);
    if (context.json)
        context.PrintJson({{"event", event}, {"passed", passed}, {"text", text.toStdString()}});
    else
        context.out << text << '\n';
}

int RunTest(TCliContext& context, const QString& appKey)
{
    TSettings settings;
    // The gateway and fetch settings come from the data folder; a settings file that cannot be
    // read ends the test with status 1 before the secret is asked for.
    const TSettingsFile file(context.home, OpenCliSecrets(context));
    if (!LoadCliSettings(context, file, settings))
        return kExitFailed;
    const QString secret = ReadSecret(context);
    const TAppKeyTestResult result = TestAppKeyPair(
        FetchSettingsFrom(settings), settings.Text(TOption::ApiGateway), appKey, secret);
    PrintMessage(context, "test", result.text, result.passed);
    return result.passed ? kExitDone : kExitFailed;
}

// Free and any value outside the three named states both print as free.
QString StateName(TAppKey::TState state)
{
    switch (state) {
    case TAppKey::InUse:
        return u"in use"_s;
    case TAppKey::UsedUp:
        return u"used up"_s;
    case TAppKey::Free:
        break;
    }
    return u"free"_s;
}

int RunPool(TCliContext& context, const QStringList& args)
{
    const QString action = args.value(0);
    // Only these shapes are taken: list and reset alone, add and delete with exactly one more
    // argument. "pool add" without a key, or "pool list x", is a usage error.
    const bool valid = (action == u"list" && args.size() == 1) ||
                       (action == u"reset" && args.size() == 1) ||
                       ((action == u"add" || action == u"delete") && args.size() == 2);
    if (!valid)
        return context.UsageError(u"apikey pool takes list, add KEY, delete ID or reset"_s);
    qint64 id = 0;
    if (action == u"delete") {
        bool ok = false;
        id = args[1].toLongLong(&ok);
        // The ID must be a positive whole number: "0" or "abc" is refused before the store is
        // opened.
        if (!ok || id <= 0)
            return context.UsageError(u"apikey pool delete needs the pair's ID, not '"_s + args[1] +
                                      u'\'');
    }
    // A key of only spaces counts as missing; the key is stored trimmed.
    if (action == u"add" && args[1].trimmed().isEmpty())
        return context.UsageError(u"apikey pool add needs an App Key"_s);

    // The store is opened only after every argument check, so a usage error never touches the
    // database.
    TItemStore store(TItemDatabase::DatabasePathIn(context.home));
    if (const TResult<qint64> opened = store.Open(); !opened) {
        context.err << "shopharvest-cli apikey: " << opened.ErrorText() << '\n';
        return kExitFailed;
    }
    TKeyPool& pool = store.Keys();
    const auto fail = [&context](const QString& text) {
        context.err << "shopharvest-cli apikey: " << text << '\n';
        return int(kExitFailed);
    };
    // The pool gets the data folder's secret store before any action, because a pair's secret is
    // kept there and not in the table.
    if (const TStatus secrets = pool.SetSecretStore(OpenCliSecrets(context)); !secrets)
        return fail(secrets.ErrorText());

    if (action == u"reset") {
        if (const TStatus reset = pool.ResetKeyPool(); !reset)
            return fail(reset.ErrorText());
    } else if (action == u"add") {
        const QString secret = ReadSecret(context);
        // An empty secret, such as end of input with nothing typed, adds nothing.
        if (secret.isEmpty())
            return fail(u"the App Secret is empty: nothing was added"_s);
        const TResult<qint64> added = pool.AddKey(args[1].trimmed(), secret);
        if (!added)
            return fail(added.ErrorText());
        if (context.json)
            context.PrintJson({{"event", "added"}, {"id", added.Value()}});
        else
            context.out << "added pair " << added.Value() << '\n';
    } else {
        const TResult<QList<TAppKey>> keys = pool.ListKeys();
        if (!keys)
            return fail(keys.ErrorText());
        // Delete lists the pairs first, so that an ID no pair has gets its own message.
        if (action == u"delete") {
            const bool known = std::any_of(keys.Value().begin(), keys.Value().end(),
                                           [id](const TAppKey& key) { return key.id == id; });
            if (!known)
                return fail(u"no spare pair has the ID "_s + QString::number(id));
            if (const TStatus removed = pool.RemoveKey(id); !removed)
                return fail(removed.ErrorText());
        } else {
            for (const TAppKey& key : keys.Value()) {
                // The secret itself is never shown, only whether there is one.
                const QString secret = key.appSecret.isEmpty() ? QString() : u"(set)"_s;
                if (context.json) {
                    context.PrintJson({{"id", key.id},
                                       {"appKey", key.appKey.toStdString()},
                                       {"secret", secret.toStdString()},
                                       {"state", StateName(key.state).toStdString()}});
                } else {
                    // Text rows are tab-separated: ID, App Key, "(set)" or "(none)", and the
                    // state; in JSON a missing secret is an empty string.
                    context.out << key.id << '\t' << key.appKey << '\t'
                                << (secret.isEmpty() ? u"(none)"_s : secret) << '\t'
                                << StateName(key.state) << '\n';
                }
            }
        }
    }
    return kExitDone;
}

int RunApiKey(TCliContext& context)
{
    const QStringList& args = context.args;
    if (args.value(0) == u"test" && args.size() == 2)
        return RunTest(context, args[1]);
    // Everything after pool is passed on, so RunPool sees the action as its first argument.
    if (args.value(0) == u"pool")
        return RunPool(context, args.mid(1));
    return context.UsageError(u"apikey takes test KEY or pool list|add|delete|reset"_s);
}

} // namespace

TCliCommand ApiKeyCommand()
{
    return {QStringLiteral("apikey"),
            QStringLiteral("test an open-platform App key pair, keep the spare pairs"), kUsage,
            RunApiKey};
}

} // namespace shopharvest
