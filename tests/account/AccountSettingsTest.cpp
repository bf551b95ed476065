#include "account/widgets/AccountSettings.h"

#include "account/AuthBridge.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "ui/widgets/PillButton.h"

#include "account/AccountFixture.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtGui/QAccessible>

#include <gtest/gtest.h>

namespace wf {
namespace {

using Kind = AuthBridge::SignInState::Kind;

class AccountSettingsTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        bridge.setComputerNameForTesting(QString());
    }
    /// The page's state row once it follows the bridge's state.
    SettingsRow *rowOnceItShows(AccountSettings &page, const QString &title)
    {
        EXPECT_TRUE(test::waitUntil([&] { return page.stateRow() && page.stateRow()->title() == title; }, 10000))
            << "the row reads " << (page.stateRow() ? page.stateRow()->title().toStdString() : std::string("nothing"));
        return page.stateRow();
    }
    static PillButton *button(SettingsRow *row) { return qobject_cast<PillButton *>(row->trailing()); }
    /// What a screen reader says of the row's button: its name, then its description.
    static std::pair<QString, QString> spoken(SettingsRow *row)
    {
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(row->trailing());
        return read ? std::pair(read->text(QAccessible::Name), read->text(QAccessible::Description)) : std::pair<QString, QString>();
    }
};

TEST_F(AccountSettingsTest, TheRowFollowsTheSignInAndItsButtonsDriveIt)
{
    AccountSettings page(bridge, client);
    page.resize(640, 400);
    page.show();
    EXPECT_EQ(page.header()->title(), QStringLiteral("Account"));
    EXPECT_EQ(page.header()->subtitle(), QStringLiteral("Sign in to send files as links and to contact support."));

    SettingsRow *row = rowOnceItShows(page, QStringLiteral("Not signed in"));
    EXPECT_EQ(row->subtitle(), std::nullopt);
    ASSERT_TRUE(button(row));
    EXPECT_EQ(button(row)->text(), QStringLiteral("Sign in"));
    EXPECT_EQ(button(row)->style(), PillButton::Style::prominent);
    EXPECT_EQ(spoken(row), std::pair(QStringLiteral("Sign in"), QStringLiteral("Not signed in")));
    button(row)->click();
    EXPECT_EQ(bridge.state().kind, Kind::signingIn);
    EXPECT_EQ(opened.size(), 1);

    row = rowOnceItShows(page, QStringLiteral("Waiting for browser…"));
    EXPECT_EQ(row->subtitle(), std::optional<QString>(QStringLiteral("Finish signing in in your web browser.")));
    ASSERT_TRUE(button(row));
    EXPECT_EQ(button(row)->text(), QStringLiteral("Cancel"));
    button(row)->click();
    EXPECT_EQ(bridge.state().kind, Kind::signedOut);
    rowOnceItShows(page, QStringLiteral("Not signed in"));

    // A callback without a code: the failure and its text, and Try Again.
    bridge.beginBrowserSignIn(false);
    test::finish(bridge.handleCallback(callback(QString())));
    row = rowOnceItShows(page, QStringLiteral("Sign-in failed"));
    EXPECT_EQ(row->subtitle(), std::optional<QString>(QStringLiteral("The sign-in URL was missing the handoff code.")));
    ASSERT_TRUE(button(row));
    EXPECT_EQ(button(row)->text(), QStringLiteral("Try Again"));
    button(row)->click();
    EXPECT_EQ(bridge.state().kind, Kind::signingIn);

    // The exchange under way shows the name and a spinner.
    service.script("POST /auth/exchange", test::FakeMakerService::Answer::silence());
    QCoro::Task<bool> signingIn = bridge.handleCallback(callback(QStringLiteral("&code=c&name=Ann")));
    row = rowOnceItShows(page, QStringLiteral("Signing in…"));
    EXPECT_EQ(row->subtitle(), std::optional<QString>(QStringLiteral("Ann")));
    EXPECT_FALSE(button(row)) << "a spinner, no button";
    EXPECT_FALSE(row->trailing()->accessibleName().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("POST /auth/exchange").size() == 1; }, 30000));
    const QJsonObject user{{QStringLiteral("id"), QStringLiteral("1")}, {QStringLiteral("email"), QStringLiteral("ann@example.org")},
                           {QStringLiteral("name"), QString()}};
    service.answerHeld(test::FakeMakerService::json(
        200, {{QStringLiteral("accessToken"), QStringLiteral("a")}, {QStringLiteral("refreshToken"), QStringLiteral("r")}, {QStringLiteral("user"), user}}));
    EXPECT_TRUE(test::finish(std::move(signingIn)));

    // Signed in: the name, else the e-mail address, and Sign Out.
    row = rowOnceItShows(page, QStringLiteral("ann@example.org"));
    EXPECT_EQ(row->subtitle(), std::optional<QString>(QStringLiteral("ann@example.org")));
    ASSERT_TRUE(button(row));
    EXPECT_EQ(button(row)->text(), QStringLiteral("Sign Out"));
    EXPECT_EQ(button(row)->style(), PillButton::Style::secondary);
    EXPECT_EQ(spoken(row), std::pair(QStringLiteral("Sign Out"), QStringLiteral("ann@example.org, ann@example.org")));
    EXPECT_FALSE(page.keyringRow()) << "the keyring keeps the session";
    button(row)->click();
    EXPECT_EQ(bridge.state().kind, Kind::signedOut);
    rowOnceItShows(page, QStringLiteral("Not signed in"));
}

TEST_F(AccountSettingsTest, ShowingThePageReadsTheStoredSessionAndANoteTellsOfOneKeptUntilQuitting)
{
    const AuthClient::Session stored = keepStoredSession();
    AccountSettings page(bridge, client);
    EXPECT_FALSE(client.isLoaded()) << "made, not shown: nothing read";
    page.show();
    SettingsRow *row = rowOnceItShows(page, QStringLiteral("Ann Example"));
    EXPECT_EQ(row->subtitle(), std::optional<QString>(QStringLiteral("ann@example.org")));
    EXPECT_FALSE(page.keyringRow());

    keyring.setAvailable(false);
    ASSERT_TRUE(test::finish(client.save(stored)).has_value());
    ASSERT_TRUE(test::waitUntil([&] { return page.keyringRow() != nullptr; }, 10000));
    EXPECT_EQ(page.keyringRow()->title(), QStringLiteral("Not kept after quitting"));
    EXPECT_EQ(page.keyringRow()->subtitle(),
              std::optional<QString>(QStringLiteral("No keyring is running, so Wrenfold keeps you signed in only until it quits.")));
}

} // namespace
} // namespace wf
