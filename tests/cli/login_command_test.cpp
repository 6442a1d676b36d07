// The login command keeps the login a user gives in the secret store, says whose it is and
// never shows it; a run then carries it to the marketplace's hosts.
#include <gtest/gtest.h>

#include <QFile>

#include "common/cli_run.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(LoginCommandTest, StoresDescribesAndClearsTheLoginWithoutShowingIt)
{
    TCliHome home;
    ASSERT_TRUE(home.IsValid());
    const QString cookieFile = home.FilePath(u"cookie.txt"_s);
    {
        QFile file(cookieFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Cookie: t=1; _nk_=\\u5c0f\\u53f7; cookie2=secret-token\r\n");
    }
    const TCliRun stored = home.Run({u"login"_s, u"--cookie-file"_s, cookieFile});
    ASSERT_EQ(stored.status, kExitDone) << stored.err.toStdString();
    EXPECT_TRUE(stored.out.contains(u"小号"_s)) << stored.out.toStdString();

    const TCliRun status = home.Run({u"login"_s, u"--status"_s});
    ASSERT_EQ(status.status, kExitDone);
    EXPECT_EQ(status.out, u"a login is stored for 小号\n"_s);
    // The value is in none of the outputs and not in the settings file.
    const TCliRun settings =
        home.Run({u"settings"_s, u"get"_s, u"SockMonitor"_s, u"LoginCookie"_s});
    for (const QString& text : {stored.out, stored.err, status.out, settings.out, settings.err})
        EXPECT_FALSE(text.contains(u"secret-token"_s)) << text.toStdString();
    QFile ini(home.FilePath(u"settings/settings_tb.ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("secret-token"));

    // Nothing that holds no pair is taken.
    {
        QFile file(cookieFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some text\n");
    }
    EXPECT_EQ(home.Run({u"login"_s, u"--cookie-file"_s, cookieFile}).status, kExitFailed);
    EXPECT_TRUE(home.Run({u"login"_s, u"--status"_s}).out.contains(u"小号"_s));

    ASSERT_EQ(home.Run({u"login"_s, u"--clear"_s}).status, kExitDone);
    EXPECT_EQ(home.Run({u"login"_s, u"--status"_s}).out, u"no login is stored\n"_s);
}

} // namespace
