// The About page's support rows against a sign-in of the test's own, over the loopback service.

#include "settings/widgets/AboutSettings.h"

#include "account/SupportTicketDraft.h"
#include "account/widgets/SupportTicketSheet.h"
#include "app/UpdaterController.h"
#include "settings/widgets/SettingsRow.h"

#include "account/AccountFixture.h"
#include "support/TaskSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace wf {
namespace {

const AboutBuild kBuild{QStringLiteral("2.3.0"), QStringLiteral("42"), QStringLiteral("x86_64"), QString()};

class AboutSupportRowsTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        service.answer("POST /auth/exchange", test::FakeMakerService::json(200, test::sessionJson(QStringLiteral("1"))));
        service.answer("POST /auth/signout", {204});
        page = new AboutSettings(updater, kBuild, &window, &bridge);
        window.show();
    }
    void signIn()
    {
        bridge.beginBrowserSignIn(false);
        ASSERT_TRUE(test::finish(bridge.handleCallback(callback(QStringLiteral("&code=c")))));
        ASSERT_EQ(bridge.state().kind, AuthBridge::SignInState::Kind::signedIn);
    }
    QAbstractButton *button(const QString &name) const { return page->findChild<QAbstractButton *>(name); }

    UpdaterController updater{service.settings};
    QWidget window;
    AboutSettings *page = nullptr;
};

TEST_F(AboutSupportRowsTest, SignedOutBothRowsOfferToRegisterAndDoNothingElse)
{
    for (const QString &id : {QStringLiteral("about.contactSupport"), QStringLiteral("about.reportBug")}) {
        SCOPED_TRACE(id.toStdString());
        QAbstractButton *signUp = button(id + QStringLiteral(".register"));
        ASSERT_NE(signUp, nullptr);
        EXPECT_TRUE(signUp->isVisibleTo(page));
        EXPECT_EQ(signUp->text(), QStringLiteral("Register"));
        EXPECT_FALSE(button(id)->isVisibleTo(page));
    }
    QTest::mouseClick(page->row(QStringLiteral("Report a bug")), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(page->supportSheet(), nullptr) << "a click on the row does nothing";
    button(QStringLiteral("about.reportBug.register"))->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().path(), QStringLiteral("/auth/signup"));
}

TEST_F(AboutSupportRowsTest, SignedInTheRowsOpenTheFormAndASignOutRedrawsThem)
{
    signIn();
    EXPECT_TRUE(button(QStringLiteral("about.reportBug"))->isVisibleTo(page));
    EXPECT_FALSE(button(QStringLiteral("about.reportBug.register"))->isVisibleTo(page));
    EXPECT_EQ(button(QStringLiteral("about.reportBug"))->accessibleName(), QStringLiteral("Report a bug"));

    button(QStringLiteral("about.reportBug"))->click();
    ASSERT_NE(page->supportSheet(), nullptr);
    EXPECT_EQ(page->supportSheet()->windowTitle(), QStringLiteral("Report a bug"));
    EXPECT_EQ(page->supportSheet()->draft().category(), SupportTicket::Category::bug);
    EXPECT_EQ(page->supportSheet()->findChild<QLabel *>(QStringLiteral("support.replyTo"))->accessibleName(), QStringLiteral("Replies go to ann@example.org"));
    page->supportSheet()->close();
    ASSERT_TRUE(test::waitUntil([&] { return page->supportSheet() == nullptr; }, 10000));

    QTest::mouseClick(page->row(QStringLiteral("Contact support")), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_NE(page->supportSheet(), nullptr) << "a click anywhere on the row opens the form";
    EXPECT_EQ(page->supportSheet()->windowTitle(), QStringLiteral("Contact support"));
    EXPECT_EQ(page->supportSheet()->draft().category(), SupportTicket::Category::question);
    page->supportSheet()->close();
    ASSERT_TRUE(test::waitUntil([&] { return page->supportSheet() == nullptr; }, 10000));

    bridge.signOut();
    EXPECT_TRUE(button(QStringLiteral("about.contactSupport.register"))->isVisibleTo(page));
    EXPECT_FALSE(button(QStringLiteral("about.contactSupport"))->isVisibleTo(page));
}

TEST_F(AboutSupportRowsTest, AfterARestartTheStoredSessionIsReadAndTheRowsOpenTheForm)
{
    // The session an earlier run kept, and a session store and bridge as a new run makes them.
    keepStoredSession();
    AuthClient restarted;
    AuthBridge restartedBridge{restarted};
    QWidget other;
    auto *about = new AboutSettings(updater, kBuild, &other, &restartedBridge);
    EXPECT_FALSE(restarted.isLoaded()) << "made, not shown: nothing read";
    other.show();
    for (const QString &id : {QStringLiteral("about.contactSupport"), QStringLiteral("about.reportBug")}) {
        SCOPED_TRACE(id.toStdString());
        auto *chevron = about->findChild<QAbstractButton *>(id);
        ASSERT_NE(chevron, nullptr);
        EXPECT_TRUE(test::waitUntil([&] { return chevron->isVisibleTo(about); }, 10000));
        EXPECT_FALSE(about->findChild<QAbstractButton *>(id + QStringLiteral(".register"))->isVisibleTo(about));
    }
}

} // namespace
} // namespace wf
