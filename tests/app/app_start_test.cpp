/*
 * Tests how ParseAppArguments turns command-line arguments into an action and a home folder,
 * including malformed input. A second test checks that InstallQtTranslations makes Qt's own button
 * texts Chinese, and then removes that translator again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "app/app_start.h"

namespace shopharvest {
namespace {

TEST(AppStartTest, ReadsTheCommandLine)
{
    struct TCase
    {
        QStringList arguments;
        TAppStart::TAction action;
        QString home;
    };
    // The cases cover "--home" with a separate value and with "=", a missing value, an unknown
    // option, and the flags --help and --login combined with --home in either order.
    const TCase cases[] = {
        {{}, TAppStart::Run, {}},
        {{QStringLiteral("--home"), QStringLiteral("/tmp/x")},
         TAppStart::Run,
         QStringLiteral("/tmp/x")},
        {{QStringLiteral("--home=/tmp/y")}, TAppStart::Run, QStringLiteral("/tmp/y")},
        {{QStringLiteral("--home")}, TAppStart::UsageError, {}},
        {{QStringLiteral("--bogus")}, TAppStart::UsageError, {}},
        {{QStringLiteral("--home"), QStringLiteral("/tmp/x"), QStringLiteral("--help")},
         TAppStart::Help,
         QStringLiteral("/tmp/x")},
        {{QStringLiteral("--version")}, TAppStart::Version, {}},
        {{QStringLiteral("--login"), QStringLiteral("--home"), QStringLiteral("/tmp/z")},
         TAppStart::Login,
         QStringLiteral("/tmp/z")},
    };
    for (const TCase& c : cases) {
        const TAppStart start = ParseAppArguments(c.arguments);
        // The arguments are streamed into the failure message, so a failing row of the table can
        // be identified.
        EXPECT_EQ(start.action, c.action) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(start.home, c.home) << c.arguments.join(u' ').toStdString();
        if (start.action == TAppStart::UsageError) {
            // Every usage error must come with a message to show.
            EXPECT_FALSE(start.error.isEmpty());
        }
    }
}

// Qt's standard buttons say what the program's own texts say: Chinese.
TEST(AppStartTest, QtsOwnTextsAreChinese)
{
    const QString english = QStringLiteral("&Yes");
    // This checks the untranslated text first, so the later inequality proves the translator
    // changed it.
    ASSERT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), english);
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance()));
    const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
    // The translator is found by its object name and removed, so tests that run later in the same
    // application see Qt's untranslated texts again.
    auto* translator =
        QCoreApplication::instance()->findChild<QTranslator*>(QStringLiteral("QtTranslations"));
    ASSERT_NE(translator, nullptr);
    QCoreApplication::removeTranslator(translator);
    delete translator;
    EXPECT_NE(yes, english);
    EXPECT_TRUE(yes.contains(QStringLiteral("是"))) << yes.toStdString();
}

} // namespace
} // namespace shopharvest
