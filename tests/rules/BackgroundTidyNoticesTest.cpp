// What the agent tells the person through the desktop's notifications, and what a click on one
// asks of the app: a recording notification server on a private bus clicks, and the recording
// control takes the start it asks for.

#include "rules/BackgroundTidy.h"

#include "platform/DesktopNotifications.h"
#include "platform/Paths.h"

#include "support/PrivateBus.h"
#include "support/RecordingAgentControl.h"
#include "support/RecordingNotificationServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

// Joins both ends of a background notice: the base class brings up the recording server on a
// private bus, BackgroundTidy sends to it, and a click comes back through the listener into the
// recorded app starts. The listener has to be in place before a test clicks, so SetUp registers it
// last.
class BackgroundTidyNotices : public NotificationServerTest
{
protected:
    // Takes effect by being constructed: no test hands it to BackgroundTidy, yet the starts that
    // clicks ask for land in its appStarts.
    RecordingAgentControl agent;
    TempTree tree;

    void SetUp() override
    {
        NotificationServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so control
        // still comes here; without this check the listener would be registered with no server
        // behind it.
        if (!IsSkipped() && !HasFatalFailure())
            BackgroundTidy::listenForClicks();
    }
};

TEST_F(BackgroundTidyNotices, EachNoticeOffersItsFolderAndAClickStartsTheAppOnIt)
{
    // A folder name with a byte that is not UTF-8.
    const QString folder = platform::pathFromNative(platform::nativePath(tree.path()).value() + "/caf\xe9");
    ASSERT_EQ(::mkdir(platform::nativePath(folder)->constData(), 0700), 0);
    const QUrl url = platform::fileUrl(folder);
    // The name as people read it, which can differ from the raw bytes. The notices carry this form
    // in their text, while the URL carries the bytes.
    const QString shownName = platform::displayText(platform::lastPathComponent(folder));

    // Sent first on purpose: if an empty list of lines did show a notice, it would take index 0
    // and the cases below would be held against the wrong calls.
    BackgroundTidy::notifyTidied(url, {});
    BackgroundTidy::notifyTidied(url, {QStringLiteral("3 moved to PDFs"), QStringLiteral("1 renamed")});
    BackgroundTidy::notifyReady(url, 4);
    BackgroundTidy::notifyStopped(url, QStringLiteral("Rules stopped in “%1”").arg(shownName), QStringLiteral("2 rules kept acting"));
    ASSERT_TRUE(serverHas(3)) << "nothing for a pass without lines";

    struct Case {
        const char *name;
        QString summary;
        QString body;
        bool waiting;
    };
    // In the order of the three notices above, because case i is compared with the server's call
    // i. Lines are joined by a newline, and the count 4 becomes part of the ready summary.
    const Case cases[] = {
        {"tidied", QStringLiteral("Rules tidied ") + shownName, QStringLiteral("3 moved to PDFs\n1 renamed"), false},
        {"ready", QStringLiteral("4 files in %1 are ready to tidy").arg(shownName),
         QStringLiteral("Open Wrenfold to see them before your rules move anything."), true},
        {"stopped", QStringLiteral("Rules stopped in “%1”").arg(shownName), QStringLiteral("2 rules kept acting"), false},
    };
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const RecordingNotificationServer::Call &call = server->calls.at(i);
        EXPECT_EQ(call.summary, c.summary);
        EXPECT_EQ(call.body, c.body);
        // In the desktop notification protocol the action key "default" is the one a click on the
        // notice itself invokes. value(0) gives an empty string for a notice without actions, so
        // that case fails here and does not crash.
        EXPECT_EQ(call.actions.value(0), QStringLiteral("default"));
        EXPECT_EQ(call.hints.value(QStringLiteral("category")), QStringLiteral("x-wrenfold.rules.background"));
        EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")), QStringLiteral("com.fenwickery.wrenfold"));

        // A token of its own for every round, so that a start left from an earlier click cannot
        // pass for this one.
        const QString token = QStringLiteral("token-%1").arg(i);
        server->click(call.id, token);
        // The recorded starts are not cleared between rounds: the click on case 0 must bring the
        // size to 1, that on case 1 to 2, that on case 2 to 3.
        ASSERT_TRUE(waitUntil([&] { return agent.appStarts.size() == i + 1; }, 10000));
        const RecordingAgentControl::AppStart &start = agent.appStarts.last();
        EXPECT_EQ(start.activationToken, token);
        ASSERT_FALSE(start.arguments.isEmpty());
        // An encoded URL is plain ASCII, so fromLatin1 loses nothing; the folder's byte 0xE9
        // travels as the three characters %E9.
        EXPECT_EQ(start.arguments.first(), QStringLiteral("--tidy-notification=") + QString::fromLatin1(url.toEncoded()));
        EXPECT_TRUE(start.arguments.first().endsWith(QStringLiteral("/caf%E9"))) << "the byte survives, percent-encoded";
        EXPECT_EQ(start.arguments.contains(QStringLiteral("--tidy-waiting")), c.waiting);
        // What the started app reads back: the very folder.
        const std::optional<BackgroundTidy::Response> response = BackgroundTidy::responseFromArguments(start.arguments);
        ASSERT_TRUE(response);
        // Compared as native bytes, because two different undecodable names could look alike once
        // turned into display text.
        EXPECT_EQ(platform::nativePath(platform::localPathOrEmpty(response->folder)), platform::nativePath(folder));
        EXPECT_EQ(response->waiting, c.waiting);
    }
    EXPECT_TRUE(agent.calls.isEmpty()) << "a click starts the app, not the agent";
}

// Tests the parsing alone, with no notice or click. The flags may come in either order, a trailing
// "/./" is dropped so that the folder equals the plain one, and whatever is no file URL (another
// scheme, a bare word, nothing) gives no response.
TEST_F(BackgroundTidyNotices, WhatAStartsArgumentsAsk)
{
    struct Case {
        const char *name;
        QStringList arguments;
        std::optional<BackgroundTidy::Response> response;
    };
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("Downloads")));
    const QString encoded = QString::fromLatin1(folder.toEncoded());
    const Case cases[] = {
        {"a tidy notice", {QStringLiteral("--tidy-notification=") + encoded}, BackgroundTidy::Response{folder, false}},
        {"a ready notice", {QStringLiteral("--tidy-waiting"), QStringLiteral("--tidy-notification=") + encoded},
         BackgroundTidy::Response{folder, true}},
        {"with a dot and a slash at the end", {QStringLiteral("--tidy-notification=") + encoded + QStringLiteral("/./")},
         BackgroundTidy::Response{folder, false}},
        {"no notice", {QStringLiteral("--new-window")}, std::nullopt},
        {"not a file URL", {QStringLiteral("--tidy-notification=https://example.com/Downloads")}, std::nullopt},
        {"a relative path", {QStringLiteral("--tidy-notification=Downloads")}, std::nullopt},
        {"nothing after it", {QStringLiteral("--tidy-notification=")}, std::nullopt},
    };
    // An empty optional equals only another empty one, so a rejected argument that still produced
    // a response fails here, as does an accepted one that produced none.
    for (const Case &c : cases)
        EXPECT_EQ(BackgroundTidy::responseFromArguments(c.arguments), c.response) << c.name;
}

TEST_F(BackgroundTidyNotices, WithoutAServerNothingIsShownAndNothingFails)
{
    // First absence: the bus is still there but nobody serves notifications on it. The second,
    // below, is a process that has no bus address.
    server->stopServing();
    BackgroundTidy::notifyTidied(platform::fileUrl(tree.path()), {QStringLiteral("1 moved to PDFs")});
    environment.unset("DBUS_SESSION_BUS_ADDRESS");
    // The shared object outlives the change of environment, so it is reset for the next notice to
    // start from the missing address and not from what the first one set up.
    platform::DesktopNotifications::shared().resetForTesting();
    BackgroundTidy::notifyReady(platform::fileUrl(tree.path()), 1);
    EXPECT_TRUE(server->calls.isEmpty());
}

} // namespace
} // namespace wf::test
