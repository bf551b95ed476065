#include "account/widgets/SupportTicketSheet.h"

#include "account/SupportTicketDraft.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/PillSegments.h"

#include "account/AccountFixture.h"
#include "support/TaskSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::FakeMakerService;
using Category = SupportTicket::Category;

class SupportTicketSheetTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        service.startStorage();
        service.answer("POST /tickets", FakeMakerService::json(201, {{QStringLiteral("id"), QStringLiteral("T-3")}}));
        service.answer("POST /tickets/attachments/presign", FakeMakerService::json(200, {{QStringLiteral("uploadUrl"), service.storageBase() + QStringLiteral("/store/up")},
                                                                                         {QStringLiteral("key"), QStringLiteral("k")}}));
        service.answer("PUT /store/up", {200});
        // The form sends through the app's own client, over the app's session.
        ASSERT_TRUE(test::finish(AuthClient::shared().save(*AuthClient::Session::fromJson(test::sessionJson(QStringLiteral("1"))))).has_value());
        platform::FileChooser::shared().setTestAnswerer([this](const platform::FileChooserOptions &) { return chooserAnswer; });
    }
    void TearDown() override
    {
        platform::FileChooser::shared().setTestAnswerer({});
        test::finish(AuthClient::shared().clear());
        AccountFixture::TearDown();
    }
    SupportTicketSheet *open(Category category = Category::bug, const QString &email = QStringLiteral("ann@example.org"))
    {
        auto *sheet = new SupportTicketSheet(category, QStringLiteral("Report a bug"), email, nullptr);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        return sheet;
    }
    template<typename T>
    static T *find(QWidget *sheet, const char *name)
    {
        T *found = sheet->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QList<QUrl> files(int count)
    {
        QList<QUrl> urls;
        for (int n = 0; n < count; ++n)
            urls.append(platform::fileUrl(tree.file(QStringLiteral("f%1.log").arg(n), "line\n")));
        return urls;
    }
    void attach(SupportTicketSheet *sheet, QList<QUrl> urls)
    {
        chooserAnswer = std::move(urls);
        const qsizetype before = sheet->draft().attachments().size();
        find<QAbstractButton>(sheet, "support.addFile")->click();
        ASSERT_TRUE(test::waitUntil([&] { return sheet->draft().attachments().size() != before || sheet->draft().attachmentProblem(); }, 20000));
    }

    test::TempTree tree;
    QList<QUrl> chooserAnswer;
};

TEST_F(SupportTicketSheetTest, SendFollowsWhatIsWrittenAndReturnNeverSends)
{
    SupportTicketSheet *sheet = open();
    auto *title = find<QLineEdit>(sheet, "support.title");
    auto *body = find<QPlainTextEdit>(sheet, "support.body");
    auto *send = find<QAbstractButton>(sheet, "support.send");
    ASSERT_TRUE(test::waitUntil([&] { return title->hasFocus(); }, 10000)) << "the title has the focus on opening";
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClicks(title, QStringLiteral("ab"));
    body->setPlainText(QStringLiteral(" "));
    EXPECT_EQ(body->placeholderText(), QStringLiteral("What happened? What did you expect?"));
    EXPECT_FALSE(send->isEnabled()) << "one space is no description";
    QTest::keyClicks(title, QStringLiteral("c"));
    EXPECT_FALSE(send->isEnabled());
    body->setPlainText(QStringLiteral("It crashed."));
    EXPECT_TRUE(send->isEnabled());
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(sheet->draft().phase(), SupportTicketDraft::Phase::editing()) << "Return does not send";
    EXPECT_TRUE(sheet->isVisible());
    sheet->close();
}

TEST_F(SupportTicketSheetTest, SeverityIsOfferedOnlyForABugAndKeepsItsChoice)
{
    SupportTicketSheet *sheet = open();
    auto *category = find<PillSegments>(sheet, "support.category");
    auto *severity = find<QAbstractButton>(sheet, "support.severity");
    EXPECT_TRUE(severity->isVisibleTo(sheet));
    sheet->draft().setSeverity(SupportTicket::Severity::critical);
    EXPECT_TRUE(severity->text().startsWith(QStringLiteral("Critical")));
    Q_EMIT category->picked(int(Category::featureRequest));
    EXPECT_FALSE(severity->isVisibleTo(sheet));
    Q_EMIT category->picked(int(Category::bug));
    EXPECT_TRUE(severity->isVisibleTo(sheet));
    EXPECT_TRUE(severity->text().startsWith(QStringLiteral("Critical")));
    sheet->close();
}

TEST_F(SupportTicketSheetTest, AddFileStopsAtTenAndTheHintFollowsTheChips)
{
    SupportTicketSheet *sheet = open();
    auto *add = find<QAbstractButton>(sheet, "support.addFile");
    auto *hint = find<QLabel>(sheet, "support.addHint");
    EXPECT_TRUE(hint->isVisibleTo(sheet));
    attach(sheet, files(10));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(hint->isVisibleTo(sheet));
    const QList<QWidget *> chips = sheet->findChildren<QWidget *>(QStringLiteral("support.attachment"));
    ASSERT_EQ(chips.size(), 10);
    EXPECT_EQ(chips.front()->toolTip(), tree(QStringLiteral("f0.log")));
    auto *remove = chips.front()->findChild<QAbstractButton *>(QStringLiteral("support.removeAttachment"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove f0.log"));
    remove->click();
    ASSERT_TRUE(test::waitUntil([&] { return add->isEnabled(); }, 10000));
    attach(sheet, {platform::fileUrl(tree.dir(QStringLiteral("Logs")))});
    auto *problem = find<QLabel>(sheet, "support.attachmentProblem");
    EXPECT_TRUE(problem->isVisibleTo(sheet));
    EXPECT_EQ(problem->text(), QStringLiteral("“Logs” is a folder. Attach the files inside it, or a zip of it."));
    sheet->close();
}

TEST_F(SupportTicketSheetTest, SendingShowsTheUploadCountThenTheThanksAndReturnPressesDone)
{
    SupportTicketSheet *sheet = open();
    attach(sheet, files(3));
    find<QLineEdit>(sheet, "support.title")->setText(QStringLiteral("Paste crashes"));
    find<QPlainTextEdit>(sheet, "support.body")->setPlainText(QStringLiteral("Every time."));
    auto *uploading = find<QLabel>(sheet, "support.uploading");
    QStringList seen;
    QObject::connect(&sheet->draft(), &SupportTicketDraft::phaseChanged, sheet, [&] {
        seen.append(uploading->isVisibleTo(sheet) ? uploading->text() : QStringLiteral("(spinner)"));
    });
    const QPointer<SupportTicketSheet> alive(sheet);
    find<QAbstractButton>(sheet, "support.send")->click();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->draft().phase() == SupportTicketDraft::Phase::sent(); }, 30000));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Uploading 1 of 3…"), QStringLiteral("Uploading 2 of 3…"), QStringLiteral("Uploading 3 of 3…"),
                                 QStringLiteral("(spinner)"), QStringLiteral("(spinner)")}));
    auto *done = find<QAbstractButton>(sheet, "support.done");
    EXPECT_TRUE(done->isVisibleTo(sheet));
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return !alive; }, 10000)) << "Return pressed Done";
}

TEST_F(SupportTicketSheetTest, ClosingDuringUploadsStopsTheSend)
{
    service.answer("PUT /store/up", FakeMakerService::Answer::silence());
    SupportTicketSheet *sheet = open();
    attach(sheet, files(2));
    find<QLineEdit>(sheet, "support.title")->setText(QStringLiteral("Paste crashes"));
    find<QPlainTextEdit>(sheet, "support.body")->setPlainText(QStringLiteral("Every time."));
    find<QAbstractButton>(sheet, "support.send")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("PUT /store/up").isEmpty(); }, 20000));
    find<QAbstractButton>(sheet, "support.cancel")->click();
    SupportTicketSheet *again = open();
    EXPECT_TRUE(again->draft().title().isEmpty());
    EXPECT_TRUE(again->draft().attachments().isEmpty());
    QTest::qWait(0);
    EXPECT_TRUE(service.requestsTo("POST /tickets").isEmpty());
    again->close();
}

TEST_F(SupportTicketSheetTest, TheFooterNamesTheReplyAddressAndWhatIsSent)
{
    SupportTicketSheet *empty = open(Category::question, QString());
    EXPECT_EQ(find<QLabel>(empty, "support.replyTo")->accessibleName(), QStringLiteral("Replies go to "));
    const SupportTicket ticket = empty->draft().makeTicket();
    EXPECT_EQ(find<QLabel>(empty, "support.alsoSent")->text(),
              QStringLiteral("Also sent: Wrenfold %1 (build %2) · %3 · %4 · %5")
                  .arg(ticket.system->appVersion, ticket.system->appBuild, ticket.system->osVersion, ticket.system->arch, *ticket.locale));
    empty->close();

    SupportTicketSheet *sheet = open(Category::question, QString(300, QLatin1Char('a')) + QStringLiteral("@example.org"));
    QTest::qWait(0);
    auto *reply = find<QLabel>(sheet, "support.replyTo");
    ASSERT_TRUE(test::waitUntil([&] { return reply->text().contains(QChar(0x2026)); }, 10000));
    EXPECT_TRUE(reply->text().startsWith(QStringLiteral("Replies go to ")));
    EXPECT_TRUE(reply->text().endsWith(QStringLiteral("@example.org"))) << "cut in the middle";
    sheet->close();
}

} // namespace
} // namespace wf
