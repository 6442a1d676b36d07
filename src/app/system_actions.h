#pragma once

#include <optional>

#include <QDBusConnection>
#include <QString>

#include "support/result.h"

namespace shopharvest {

// What the computer can be asked to do when an item job has ended.
enum class TSystemAction
{
    PowerOff,
    Reboot,
    LogOff,
    Lock,
    Suspend,
    Hibernate,
};

// The desktop's power and session services. Each action is only asked for: success means the
// system accepted it (the computer may go down a moment later); an error carries the system's
// reason. Main thread.
class TSystemActions
{
public:
    virtual ~TSystemActions() = default;

    [[nodiscard]] virtual TStatus PowerOff() = 0;
    [[nodiscard]] virtual TStatus Reboot() = 0;
    [[nodiscard]] virtual TStatus LogOff() = 0;
    [[nodiscard]] virtual TStatus Lock() = 0;
    [[nodiscard]] virtual TStatus Suspend() = 0;
    [[nodiscard]] virtual TStatus Hibernate() = 0;
};

// Calls the action's method of actions.
[[nodiscard]] TStatus PerformSystemAction(TSystemActions& actions, TSystemAction action);

// The login manager's call that carries out an action: a method of the manager, or of the
// caller's session object.
struct TLogindCall
{
    bool onSession = false; // org.freedesktop.login1.Session of the caller's session
    QString method;         // the manager's methods take interactive=false
};
TLogindCall LogindCallOf(TSystemAction action);

// The actions through systemd-logind (org.freedesktop.login1) on the given bus. The caller's
// session is the one named by sessionId when given (XDG_SESSION_ID), otherwise the one logind
// finds for pid, otherwise logind's "auto" session. interactive=false: a policy that would
// ask for a password refuses instead, and the refusal is the error.
class TLogindSystemActions final : public TSystemActions
{
public:
    TLogindSystemActions(QDBusConnection bus, QString sessionId, qint64 pid);
    // The system bus and this process's session.
    static TLogindSystemActions ForThisProcess();

    TStatus PowerOff() override;
    TStatus Reboot() override;
    TStatus LogOff() override;
    TStatus Lock() override;
    TStatus Suspend() override;
    TStatus Hibernate() override;

private:
    TStatus Perform(TSystemAction action);
    TResult<QString> SessionPath();

    QDBusConnection m_bus;
    QString m_sessionId;
    qint64 m_pid = 0;
};

} // namespace shopharvest
