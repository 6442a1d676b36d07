/*
 * Carries out power and session actions through systemd's logind service over D-Bus. LogindCallOf
 * maps each action to a logind method name and says whether it is sent to the Manager object or to
 * the caller's Session object. Perform builds the message, first resolving the session's object
 * path through SessionPath when one is needed. Call then sends it blocking and turns a missing
 * bus, an error reply or no reply into a failure. PerformSystemAction dispatches an action to any
 * TSystemActions, so callers can work through the interface rather than logind itself.
 */
#include "app/system_actions.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

constexpr QStringView kService = u"org.freedesktop.login1";
constexpr QStringView kManagerPath = u"/org/freedesktop/login1";
constexpr QStringView kManagerInterface = u"org.freedesktop.login1.Manager";
constexpr QStringView kSessionInterface = u"org.freedesktop.login1.Session";
// logind's name for "the session of the caller".
constexpr QStringView kAutoSessionPath = u"/org/freedesktop/login1/session/auto";
// The actions run on the main thread; logind answers at once with interactive=false, so a
// bound this short only matters when the service hangs.
constexpr int kCallTimeoutMs = 10000;

// Blocks for at most kCallTimeoutMs. An error reply becomes its error name alone, or "name:
// message" when a message is present. Any reply that is neither an error nor a method reply is
// reported as no answer.
TResult<QDBusMessage> Call(const QDBusConnection& bus, QDBusMessage call)
{
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().message();
        return Fail(u"无法连接系统的 D-Bus 总线"_s +
                    (reason.isEmpty() ? QString() : u"："_s + reason));
    }
    QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return Fail(reply.errorMessage().isEmpty()
                        ? reply.errorName()
                        : reply.errorName() + u": "_s + reply.errorMessage());
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Fail(u"登录管理服务 (org.freedesktop.login1) 没有回答"_s);
    return reply;
}

// Passes an earlier failure through unchanged. Otherwise it reads the first reply argument as an
// object path, and fails when there are no arguments or the path is empty.
TResult<QString> ObjectPathOf(const TResult<QDBusMessage>& reply)
{
    if (!reply)
        return reply.Error();
    const QList<QVariant> arguments = reply.Value().arguments();
    const QString path =
        arguments.isEmpty() ? QString() : arguments.first().value<QDBusObjectPath>().path();
    if (path.isEmpty())
        return Fail(u"登录管理服务没有给出会话"_s);
    return path;
}

} // namespace

TStatus PerformSystemAction(TSystemActions& actions, TSystemAction action)
{
    switch (action) {
    case TSystemAction::PowerOff:
        return actions.PowerOff();
    case TSystemAction::Reboot:
        return actions.Reboot();
    case TSystemAction::LogOff:
        return actions.LogOff();
    case TSystemAction::Lock:
        return actions.Lock();
    case TSystemAction::Suspend:
        return actions.Suspend();
    case TSystemAction::Hibernate:
        return actions.Hibernate();
    }
    // Reached only for a value outside the six enumerators.
    return Fail(u"未知的系统操作"_s);
}

// LogOff and Lock act on a session (onSession true); the other four go to the Manager. A value
// outside the enum yields an empty method name.
TLogindCall LogindCallOf(TSystemAction action)
{
    switch (action) {
    case TSystemAction::PowerOff:
        return {false, u"PowerOff"_s};
    case TSystemAction::Reboot:
        return {false, u"Reboot"_s};
    case TSystemAction::LogOff:
        return {true, u"Terminate"_s};
    case TSystemAction::Lock:
        return {true, u"Lock"_s};
    case TSystemAction::Suspend:
        return {false, u"Suspend"_s};
    case TSystemAction::Hibernate:
        return {false, u"Hibernate"_s};
    }
    return {};
}

TLogindSystemActions::TLogindSystemActions(QDBusConnection bus, QString sessionId, qint64 pid)
    : m_bus(std::move(bus)), m_sessionId(std::move(sessionId)), m_pid(pid)
{}

// XDG_SESSION_ID may be unset, leaving the id empty; SessionPath then looks the session up by this
// process's PID.
TLogindSystemActions TLogindSystemActions::ForThisProcess()
{
    return TLogindSystemActions(QDBusConnection::systemBus(),
                                qEnvironmentVariable("XDG_SESSION_ID"),
                                QCoreApplication::applicationPid());
}

TStatus TLogindSystemActions::PowerOff()
{
    return Perform(TSystemAction::PowerOff);
}

TStatus TLogindSystemActions::Reboot()
{
    return Perform(TSystemAction::Reboot);
}

TStatus TLogindSystemActions::LogOff()
{
    return Perform(TSystemAction::LogOff);
}

TStatus TLogindSystemActions::Lock()
{
    return Perform(TSystemAction::Lock);
}

TStatus TLogindSystemActions::Suspend()
{
    return Perform(TSystemAction::Suspend);
}

TStatus TLogindSystemActions::Hibernate()
{
    return Perform(TSystemAction::Hibernate);
}

TStatus TLogindSystemActions::Perform(TSystemAction action)
{
    const TLogindCall call = LogindCallOf(action);
    QDBusMessage message;
    if (call.onSession) {
        const TResult<QString> session = SessionPath();
        if (!session)
            return session.Error();
        message = QDBusMessage::createMethodCall(kService.toString(), session.Value(),
                                                 kSessionInterface.toString(), call.method);
    } else {
        message = QDBusMessage::createMethodCall(kService.toString(), kManagerPath.toString(),
                                                 kManagerInterface.toString(), call.method);
        // Only the manager methods receive the interactive flag; the session methods Terminate and
        // Lock are sent with no arguments.
        message << false; // interactive: never wait for a password dialog
    }
    // The reply's contents are not used; only whether the call succeeded matters.
    if (const TResult<QDBusMessage> reply = Call(m_bus, message); !reply)
        return reply.Error();
    return {};
}

TResult<QString> TLogindSystemActions::SessionPath()
{
    const auto managerCall = [](const QString& method) {
        return QDBusMessage::createMethodCall(kService.toString(), kManagerPath.toString(),
                                              kManagerInterface.toString(), method);
    };
    // When an id is known, a failed GetSession is returned as is, with no PID or auto fallback.
    if (!m_sessionId.isEmpty()) {
        QDBusMessage message = managerCall(u"GetSession"_s);
        message << m_sessionId;
        return ObjectPathOf(Call(m_bus, message));
    }
    QDBusMessage message = managerCall(u"GetSessionByPID"_s);
    // logind's GetSessionByPID takes an unsigned 32-bit PID.
    message << static_cast<uint>(m_pid);
    // Any failure of the PID lookup, a disconnected bus included, falls back to the auto path.
    // Such an error then shows only when the later call on that path fails.
    if (TResult<QString> path = ObjectPathOf(Call(m_bus, message)))
        return path;
    // A program started outside a session (a user service) still belongs to the user's
    // graphical session as far as logind is concerned.
    return kAutoSessionPath.toString();
}

} // namespace shopharvest
