/*
 * Implements the login command, which stores, removes or reports the marketplace Cookie header in
 * the data folder's settings. RunLogin parses the arguments into one mode and allows only one.
 * With no mode it starts the desktop program's login window and returns that program's result.
 * Every other mode loads the section holding LoginCookie, passing the same one-section span to
 * Load and later to Save. A clear saves an empty cookie, so clearing takes the same save path as
 * storing.
 */
#include "cli/commands.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "cli/cli_settings.h"
#include "engine/access_block.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

const QString kUsage = QStringLiteral(
    "Usage: shopharvest-cli login\n"
    "       shopharvest-cli login --cookie-file FILE|-\n"
    "       shopharvest-cli login --clear\n"
    "       shopharvest-cli login --status\n"
    "\n"
    "The login the lists that need one are read with: the Cookie header a browser sends to the\n"
    "marketplace once logged in (copy it from the browser's developer tools, as \"a=1; b=2\" or\n"
    "with \"Cookie:\" in front). It is kept in the data folder's secret store, sent only to the\n"
    "marketplace's own hosts, and never shown. The desktop program logs in through its login\n"
    "window (\"登陆模式选项\" on its options page); without options, where a display exists,\n"
    "this command opens that window on its own and waits until it is closed.\n"
    "\n"
    "  --cookie-file FILE  store the Cookie header in FILE (- reads it from stdin)\n"
    "  --clear             remove the stored login\n"
    "  --status            say whether a login is stored, and for which account\n");

// The Cookie header as a user gives it: an optional "Cookie:" in front, line breaks dropped.
QString CleanCookieHeader(QString text)
{
    // Example: "Cookie: a=1;\r\n b=2" loses the \r, the \n becomes a space, and the 7-character
    // prefix "cookie:" is cut, leaving "a=1;  b=2"; inner spaces are not collapsed.
    text.remove(u'\r');
    text.replace(u'\n', u' ');
    text = text.trimmed();
    if (text.startsWith(u"cookie:", Qt::CaseInsensitive))
        text = text.mid(7).trimmed();
    return text;
}

// The desktop program beside this one (installed together, or in the build tree).
QString DesktopProgram()
{
    // /proc/self/exe resolves to the running binary; section drops its last path part and leaves
    // its directory.
    const QDir here = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath().section(u'/', 0, -2);
    // The sibling path is tried before the build-tree path, and the PATH search runs only when
    // neither is executable.
    for (const QString& candidate :
         {here.filePath(u"shopharvest"_s), here.filePath(u"../app/shopharvest"_s)}) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return QStandardPaths::findExecutable(u"shopharvest"_s);
}

// The desktop program's login window on its own, for this data folder.
int OpenLoginWindow(const TCliContext& context)
{
    // The display check comes first, so without a display no program lookup is attempted.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return context.UsageError(
            u"no display for the login window: give the Cookie header with --cookie-file FILE, "
            u"or use --clear or --status"_s);
    const QString program = DesktopProgram();
    if (program.isEmpty()) {
        context.err << "shopharvest-cli login: the desktop program (shopharvest) is not "
                       "installed; give the Cookie header with --cookie-file FILE\n";
        return kExitFailed;
    }
    // QProcess::execute blocks until the login window's program exits. Any non-zero result,
    // including a failed start or a crash, becomes kExitFailed.
    const int status = QProcess::execute(program, {u"--home"_s, context.home, u"--login"_s});
    return status == 0 ? kExitDone : kExitFailed;
}

int RunLogin(TCliContext& context)
{
    enum class TMode
    {
        None,
        Store,
        Clear,
        Status
    } mode = TMode::None;
    QString cookieFile;
    TArgReader reader(context.args);
    while (reader.Next()) {
        const QString& arg = reader.Arg();
        TMode chosen = TMode::None;
        if (arg == u"--cookie-file") {
            if (!reader.TakeValue(cookieFile))
                return context.UsageError(reader.ValueMissing());
            chosen = TMode::Store;
        } else if (arg == u"--clear") {
            chosen = TMode::Clear;
        } else if (arg == u"--status") {
            chosen = TMode::Status;
        } else {
            return context.UsageError(u"unknown argument '"_s + arg + u'\'');
        }
        // Repeating the same option is allowed, and with --cookie-file twice the last file wins;
        // mixing different modes is refused.
        if (mode != TMode::None && mode != chosen)
            return context.UsageError(u"login does one of --cookie-file, --clear, --status"_s);
        mode = chosen;
    }
    // With no options the settings file is never opened here; the desktop program handles the data
    // folder itself.
    if (mode == TMode::None)
        return OpenLoginWindow(context);

    const TSettingsFile file(context.home, OpenCliSecrets(context));
    TSettings settings;
    const TSection section = OptionDef(TOption::LoginCookie).section;
    const std::span sections(&section, 1);
    if (const TConfigResult<> loaded = file.Load(settings, sections); !loaded) {
        context.err << "shopharvest-cli login: " << loaded.ErrorText() << '\n';
        return kExitFailed;
    }

    // Status only reads: nothing is saved, and the nick is printed as it is stored.
    if (mode == TMode::Status) {
        const QString cookie = settings.Text(TOption::LoginCookie);
        const QString nick = settings.Text(TOption::LoginNickName);
        if (context.json) {
            context.PrintJson({{"stored", !cookie.isEmpty()}, {"nick", nick.toStdString()}});
        } else if (cookie.isEmpty()) {
            context.out << "no login is stored\n";
        } else {
            context.out << "a login is stored" << (nick.isEmpty() ? QString() : u" for "_s + nick)
                        << '\n';
        }
        return kExitDone;
    }

    // In Clear mode cookie stays empty, so the code below stores an empty cookie and the nick
    // LoginNick gives for it.
    QString cookie;
    if (mode == TMode::Store) {
        QFile input;
        // The file name "-" means stdin; any other name is opened as a file.
        const bool opened = cookieFile == u"-"
                                ? input.open(stdin, QIODevice::ReadOnly)
                                : (input.setFileName(cookieFile), input.open(QIODevice::ReadOnly));
        if (!opened) {
            context.err << "shopharvest-cli login: cannot read " << cookieFile << ": "
                        << input.errorString() << '\n';
            return kExitFailed;
        }
        cookie = CleanCookieHeader(QString::fromUtf8(input.readAll()));
        // A text with no '=' cannot hold name=value pairs, so it is refused before anything is
        // saved.
        if (!cookie.contains(u'=')) {
            context.err << "shopharvest-cli login: no Cookie header (name=value pairs) in "
                        << cookieFile << '\n';
            return kExitFailed;
        }
    }
    settings.SetText(TOption::LoginCookie, cookie);
    settings.SetText(TOption::LoginNickName, LoginNick(cookie));
    if (const TConfigResult<> saved = file.Save(settings, sections); !saved) {
        context.err << "shopharvest-cli login: " << saved.ErrorText() << '\n';
        return kExitFailed;
    }
    // The nick is derived again from the cookie just saved, so the message matches what was
    // stored.
    const QString nick = LoginNick(cookie);
    if (context.json) {
        context.PrintJson({{"stored", !cookie.isEmpty()}, {"nick", nick.toStdString()}});
    } else if (cookie.isEmpty()) {
        context.out << "the login was removed\n";
    } else {
        context.out << "the login is stored"
                    << (nick.isEmpty() ? u" (it names no account: not logged in?)"_s
                                       : u" for "_s + nick)
                    << '\n';
    }
    return kExitDone;
}

} // namespace

// Registers the login command with its description, usage text and handler.
TCliCommand LoginCommand()
{
    return {QStringLiteral("login"), QStringLiteral("store, clear or check the marketplace login"),
            kUsage, RunLogin};
}

} // namespace shopharvest
