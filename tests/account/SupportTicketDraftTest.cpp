#include "account/SupportTicketDraft.h"

#include "account/SupportTicketClient.h"
#include "platform/Paths.h"

#include "account/AccountFixture.h"
#include "support/TaskSupport.h"

#include <QtCore/QLocale>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf {
namespace {

using Category = SupportTicket::Category;
using Severity = SupportTicket::Severity;
using Phase = SupportTicketDraft::Phase;
using test::FakeMakerService;

class SupportTicketDraftTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        service.startStorage();
        service.answer("POST /tickets", FakeMakerService::json(201, {{QStringLiteral("id"), QStringLiteral("T-9")}}));
        service.answer("POST /tickets/attachments/presign", FakeMakerService::json(200, {{QStringLiteral("uploadUrl"), service.storageBase() + QStringLiteral("/store/up")},
                                                                                         {QStringLiteral("key"), QStringLiteral("k")}}));
        service.answer("PUT /store/up", {200});
        ASSERT_TRUE(test::finish(client.save(*AuthClient::Session::fromJson(test::sessionJson(QStringLiteral("1"))))).has_value());
        QObject::connect(&draft, &SupportTicketDraft::phaseChanged, &draft, [this] { phases.append(draft.phase()); });
    }
    QUrl file(const QString &name, const QByteArray &contents = "log line\n") { return platform::fileUrl(tree.file(name, contents)); }
    QList<QUrl> files(int from, int to)
    {
        QList<QUrl> urls;
        for (int n = from; n < to; ++n)
            urls.append(file(QStringLiteral("f%1.log").arg(n)));
        return urls;
    }
    void add(QList<QUrl> urls) { test::finish(draft.add(std::move(urls))); }
    void writeSendable()
    {
        draft.setTitle(QStringLiteral("Paste crashes"));
        draft.setBody(QStringLiteral("Every time."));
    }
    void sendAndWait()
    {
        draft.send(tickets);
        ASSERT_TRUE(test::waitUntil([&] { return draft.phase().kind != Phase::Kind::sending; }, 30000));
    }

    test::TempTree tree;
    SupportTicketClient tickets{client, bridge};
    SupportTicketDraft draft{Category::bug};
    QList<Phase> phases;
};

TEST_F(SupportTicketDraftTest, ATicketNeedsATitleOf3To200AndADescriptionOfAtMost20000Characters)
{
    // 👩‍👩‍👧 is five code points and one character.
    const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        const char *name;
        QString title, body;
        bool canSend;
    };
    const Case cases[] = {
        {"two characters", QStringLiteral(" \n ab \t"), QStringLiteral("x"), false},
        {"three characters", QStringLiteral("\nabc\n"), QStringLiteral("x"), true},
        {"two emoji and a letter", family + family + QStringLiteral("a"), QStringLiteral("x"), true},
        {"200 characters", QString(200, QLatin1Char('t')), QStringLiteral("x"), true},
        {"201 characters", QString(201, QLatin1Char('t')), QStringLiteral("x"), false},
        {"199 letters and an emoji", QString(199, QLatin1Char('t')) + family, QStringLiteral("x"), true},
        {"a body of spaces and line breaks", QStringLiteral("abc"), QStringLiteral("  \n\t "), false},
        {"a body of 20,000", QStringLiteral("abc"), QStringLiteral(" ") + QString(20000, QLatin1Char('b')) + QStringLiteral("\n"), true},
        {"a body of 20,001", QStringLiteral("abc"), QString(20001, QLatin1Char('b')), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        draft.setTitle(c.title);
        draft.setBody(c.body);
        EXPECT_EQ(draft.canSend(), c.canSend);
    }
}

TEST_F(SupportTicketDraftTest, TheTicketIsTrimmedAndOnlyABugKeepsItsSeverity)
{
    draft.setTitle(QStringLiteral("  Paste crashes \n"));
    draft.setBody(QStringLiteral("\n  Every **time**.  \n"));
    QSignalSpy severity(&draft, &SupportTicketDraft::severityChanged);
    draft.setSeverity(Severity::critical);
    draft.setSeverity(Severity::critical);
    EXPECT_EQ(severity.count(), 1) << "an equal value changes nothing";

    SupportTicket ticket = draft.makeTicket();
    EXPECT_EQ(ticket.title, QStringLiteral("Paste crashes"));
    EXPECT_EQ(ticket.body, QStringLiteral("Every **time**."));
    EXPECT_EQ(ticket.severity, Severity::critical);
    EXPECT_EQ(ticket.system, draft.system());
    EXPECT_EQ(ticket.locale, QLocale().name());
    draft.setCategory(Category::featureRequest);
    EXPECT_EQ(draft.makeTicket().severity, Severity::medium);
    draft.setCategory(Category::question);
    EXPECT_EQ(draft.makeTicket().severity, Severity::medium);
    draft.setCategory(Category::bug);
    EXPECT_EQ(draft.makeTicket().severity, Severity::critical);
}

TEST_F(SupportTicketDraftTest, AddingChecksTheFilesAndMergesThemUpToTen)
{
    QSignalSpy attachments(&draft, &SupportTicketDraft::attachmentsChanged);
    const QUrl one = file(QStringLiteral("one.log"));
    add({one, one});
    EXPECT_EQ(draft.attachments().size(), 1);
    EXPECT_EQ(draft.attachmentProblem(), std::nullopt);

    add(files(0, 12));
    EXPECT_EQ(draft.attachments().size(), 10);
    EXPECT_EQ(draft.attachments().value(1).fileName, QStringLiteral("f0.log"));
    EXPECT_EQ(draft.attachments().value(9).fileName, QStringLiteral("f8.log"));
    EXPECT_EQ(draft.attachmentProblem(), QStringLiteral("A message can carry up to 10 files."));

    add({file(QStringLiteral("eleventh.log"))});
    EXPECT_EQ(draft.attachments().size(), 10);
    EXPECT_EQ(draft.attachmentProblem(), QStringLiteral("A message can carry up to 10 files."));

    // Files already there: nothing attached, the old problem gone, no change signalled.
    const int before = int(attachments.count());
    add({one});
    EXPECT_EQ(draft.attachmentProblem(), std::nullopt);
    EXPECT_EQ(attachments.count(), before);
}

TEST_F(SupportTicketDraftTest, AFolderAmongFilesIsTheProblemAndTheFilesAreAttached)
{
    const QString folder = tree.dir(QStringLiteral("Logs"));
    add({file(QStringLiteral("a.log")), platform::fileUrl(folder), file(QStringLiteral("empty.log"), {}), file(QStringLiteral("b.log"))});
    EXPECT_EQ(draft.attachments().size(), 2);
    EXPECT_EQ(draft.attachmentProblem(), QStringLiteral("“Logs” is a folder. Attach the files inside it, or a zip of it."));

    // Nine plus three: the first one fits, and the limit is said.
    SupportTicketDraft other(Category::question);
    test::finish(other.add(files(0, 9)));
    test::finish(other.add(files(9, 12)));
    EXPECT_EQ(other.attachments().size(), 10);
    EXPECT_EQ(other.attachments().back().fileName, QStringLiteral("f9.log"));
    EXPECT_EQ(other.attachmentProblem(), QStringLiteral("A message can carry up to 10 files."));
}

TEST_F(SupportTicketDraftTest, RemovingClearsTheProblemButNotAFailureAndAddingClearsBoth)
{
    writeSendable();
    service.answer("POST /tickets", {500});
    sendAndWait();
    ASSERT_TRUE(draft.failure().has_value());
    add({platform::fileUrl(tree.dir(QStringLiteral("Logs"))), file(QStringLiteral("a.log"))});
    EXPECT_EQ(draft.failure(), std::nullopt) << "an add clears the failure";
    sendAndWait();
    ASSERT_TRUE(draft.failure().has_value());
    draft.remove(draft.attachments().front());
    EXPECT_TRUE(draft.attachments().isEmpty());
    EXPECT_EQ(draft.attachmentProblem(), std::nullopt);
    EXPECT_TRUE(draft.failure().has_value()) << "a removal leaves the failure";
}

TEST_F(SupportTicketDraftTest, SendingCountsTheUploadsAndEndsSent)
{
    writeSendable();
    add(files(0, 3));
    sendAndWait();
    EXPECT_EQ(phases, (QList<Phase>{Phase::sending(0, 3), Phase::sending(1, 3), Phase::sending(2, 3), Phase::sending(3, 3), Phase::sent()}));
    EXPECT_FALSE(draft.canSend()) << "sent is final";
    EXPECT_EQ(service.requestsTo("POST /tickets").size(), 1);

    SupportTicketDraft bare(Category::question);
    QList<Phase> barePhases;
    QObject::connect(&bare, &SupportTicketDraft::phaseChanged, &bare, [&] { barePhases.append(bare.phase()); });
    bare.setTitle(QStringLiteral("How do I?"));
    bare.setBody(QStringLiteral("Tag a folder."));
    bare.send(tickets);
    EXPECT_FALSE(bare.canSend()) << "not while sending";
    bare.send(tickets);
    ASSERT_TRUE(test::waitUntil([&] { return bare.phase() == Phase::sent(); }, 30000));
    EXPECT_EQ(barePhases, (QList<Phase>{Phase::sending(0, 0), Phase::sent()}));
    EXPECT_EQ(service.requestsTo("POST /tickets").size(), 2) << "the second press did nothing";
}

TEST_F(SupportTicketDraftTest, ARefusedSendKeepsEverythingAndSaysWhy)
{
    writeSendable();
    draft.setSeverity(Severity::high);
    add({file(QStringLiteral("a.log"))});
    const QList<SupportAttachment> attached = draft.attachments();
    service.answer("POST /tickets", FakeMakerService::json(413, {{QStringLiteral("error"), QStringLiteral("TICKET_UPLOAD_QUOTA")}}));
    sendAndWait();
    EXPECT_EQ(draft.phase(), Phase::editing());
    EXPECT_EQ(draft.failure(), QStringLiteral("You have sent a lot of files today. Try again tomorrow, or send the message without them."));
    EXPECT_EQ(draft.title(), QStringLiteral("Paste crashes"));
    EXPECT_EQ(draft.body(), QStringLiteral("Every time."));
    EXPECT_EQ(draft.severity(), Severity::high);
    EXPECT_EQ(draft.attachments(), attached);
    EXPECT_TRUE(draft.canSend());
}

TEST_F(SupportTicketDraftTest, CancellingGoesBackToEditingWithoutAText)
{
    writeSendable();
    service.answer("PUT /store/up", FakeMakerService::Answer::silence());
    add({file(QStringLiteral("a.log"))});
    draft.send(tickets);
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("PUT /store/up").isEmpty(); }, 20000));
    draft.cancelSending();
    ASSERT_TRUE(test::waitUntil([&] { return draft.phase() == Phase::editing(); }, 20000));
    EXPECT_EQ(draft.failure(), std::nullopt);
    EXPECT_TRUE(service.requestsTo("POST /tickets").isEmpty());
}

} // namespace
} // namespace wf
