/*
 * Tests TProxyForm, the model behind the proxy settings window. Load copies the five proxy options
 * out of TSettings, and ServerEditable tells whether the chosen mode uses the server fields.
 * PortPattern is the input filter for the port edit, and Save trims every edit, checks the port
 * and writes the options back. The last test sends saved settings through FetchSettingsFrom and
 * ResolveProxy, so the window and the fetcher are checked to read the same keys the same way.
 */
#include "engine/proxy_form.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "config/settings.h"
#include "engine/fetch_settings.h"

#include "test_support.h"

using namespace shopharvest;

namespace {

TEST(ProxyFormTest, LoadsTheStoredValues)
{
    TSettings settings;
    settings.SetInt(TOption::UseProxy, 2);
    settings.SetText(TOption::PServer, u"proxy.lan"_s);
    settings.SetText(TOption::PPort, u"3128"_s);
    settings.SetText(TOption::PUser, u"bob"_s);
    settings.SetText(TOption::PPassW, u"pa55"_s);
    const TProxyForm form = TProxyForm::Load(settings);
    EXPECT_EQ(form.useProxy, 2);
    EXPECT_EQ(form.server, u"proxy.lan"_s);
    EXPECT_EQ(form.port, u"3128"_s);
    EXPECT_EQ(form.user, u"bob"_s);
    EXPECT_EQ(form.password, u"pa55"_s);
    // Choice 2 is the mode whose stored server is used, so a form loaded with it opens the server
    // fields.
    EXPECT_TRUE(form.ServerEditable());
}

TEST(ProxyFormTest, OnlyTheThirdChoiceEditsTheServer)
{
    // The loop checks every choice only because there are exactly three of them.
    ASSERT_EQ(TProxyForm::Choices().size(), 3);
    for (int choice = 0; choice < 3; ++choice) {
        TProxyForm form;
        form.useProxy = choice;
        EXPECT_EQ(form.ServerEditable(), choice == 2) << choice;
    }
}

TEST(ProxyFormTest, ThePortTakesDigitsOnly)
{
    // anchoredPattern makes the whole text match, so a digit prefix such as the "80" in "80a" is
    // not enough. The empty text passes, as do up to five digits. A leading space fails here even
    // though Save would trim it.
    const QRegularExpression digits(QRegularExpression::anchoredPattern(TProxyForm::PortPattern()));
    for (const QString& accepted : {u"8080"_s, u""_s, u"65535"_s})
        EXPECT_TRUE(digits.match(accepted).hasMatch()) << accepted.toStdString();
    for (const QString& refused : {u"80a"_s, u"-1"_s, u"123456"_s, u" 80"_s})
        EXPECT_FALSE(digits.match(refused).hasMatch()) << refused.toStdString();
}

TEST(ProxyFormTest, SaveTrimsEveryEditAndChecksThePort)
{
    struct TCase
    {
        const char* name;
        QString port;
        bool saved;
    };
    const TCase cases[] = {
        {"a port", u" 3128 "_s, true},
        {"no port", QString(), true},
        {"port zero", u"0"_s, false},
        {"port too large", u"70000"_s, false},
    };
    for (const TCase& c : cases) {
        TSettings settings;
        // SoundPath is not a proxy option, so finding it unchanged later shows that Save writes
        // only the proxy keys.
        settings.SetText(TOption::SoundPath, u"/kept.wav"_s);
        // Copied before Save so that a refused port can be shown to leave every option as it was.
        const TSettings before = settings;
        // Fields in the order useProxy, server, port, user, password. Each text has spaces around
        // it so the trimming is visible.
        const TProxyForm form{2, u" proxy.lan "_s, c.port, u" bob "_s, u" pa55 "_s};
        const TStatus saved = form.Save(settings);
        EXPECT_EQ(saved.Ok(), c.saved) << c.name;
        if (!c.saved) {
            // The error names the port field by its label, and nothing is written when it is
            // returned.
            EXPECT_TRUE(saved.ErrorText().startsWith(u"端  口："_s)) << c.name;
            EXPECT_EQ(settings, before) << c.name;
            continue;
        }
        EXPECT_EQ(settings.Int(TOption::UseProxy), 2) << c.name;
        EXPECT_EQ(settings.Text(TOption::PServer), u"proxy.lan"_s) << c.name;
        // The stored port is the trimmed edit: " 3128 " is saved as "3128", and a null port as an
        // empty text.
        EXPECT_EQ(settings.Text(TOption::PPort), c.port.trimmed()) << c.name;
        EXPECT_EQ(settings.Text(TOption::PUser), u"bob"_s) << c.name;
        EXPECT_EQ(settings.Text(TOption::PPassW), u"pa55"_s) << c.name;
        EXPECT_EQ(settings.Text(TOption::SoundPath), u"/kept.wav"_s) << c.name;
    }
}

// What the window saves is what a job's client uses: the named proxy with its user name and
// password.
TEST(ProxyFormTest, SavedValuesAreTheJobsProxy)
{
    TSettings settings;
    // The port text "3128" comes back as the number 3128 in the resolved proxy, and the user name
    // and password pass through unchanged.
    const TProxyForm form{2, u"proxy.lan"_s, u"3128"_s, u"bob"_s, u"pa55"_s};
    ASSERT_TRUE(form.Save(settings));
    EXPECT_EQ(ResolveProxy(FetchSettingsFrom(settings).proxy),
              (TResolvedProxy{u"proxy.lan"_s, 3128, u"bob"_s, u"pa55"_s}));
}

} // namespace
