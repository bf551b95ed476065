#include "share/ShareTerms.h"

#include "account/AccountFixture.h"
#include "share/ShareSession.h"
#include "support/TaskSupport.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::FakeMakerService;

class ShareTermsTest : public test::AccountFixture
{
protected:
    void signIn() { test::signInForShares(client); }
    QVariantMap synced() const { return service.settings.dictionaryValue(QString::fromLatin1(ShareTerms::kSyncedAccountsKey)).value_or(QVariantMap()); }
    void store(const QString &version) { service.settings.setString(QString::fromLatin1(ShareTerms::kAcceptedVersionKey), version); }

    ShareTerms terms{client, bridge};
};

TEST_F(ShareTermsTest, AcceptingRecordsTheCurrentVersionOnceAndConfirmsIt)
{
    signIn();
    service.answer("POST /me/terms", {204});
    EXPECT_FALSE(terms.isAccepted());
    terms.accept();
    EXPECT_TRUE(terms.isAccepted());
    EXPECT_EQ(terms.acceptedVersion(), QStringLiteral("2026-09-29"));
    const std::optional<QDateTime> at = service.settings.dateValue(QString::fromLatin1(ShareTerms::kAcceptedAtKey));
    ASSERT_TRUE(at);
    ASSERT_TRUE(test::waitUntil([&] { return synced().value(QStringLiteral("acct-7")) == QStringLiteral("2026-09-29"); }, 20000));
    const QList<FakeMakerService::Request> sent = service.requestsTo("POST /me/terms");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().headers.value("authorization"), "Bearer access-1");
    EXPECT_EQ(sent.front().json().value(QStringLiteral("version")).toString(), QStringLiteral("2026-09-29"));
    EXPECT_EQ(sent.front().json().value(QStringLiteral("agreedAt")).toString(),
              at->toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")));
    EXPECT_EQ(sent.front().json().keys().size(), 4);

    test::finish(terms.syncIfNeeded());
    EXPECT_EQ(service.requestsTo("POST /me/terms").size(), 1) << "a confirmed account is not sent again";
}

TEST_F(ShareTermsTest, ALaterStoredVersionCountsAsAcceptedAndIsNeverMovedBack)
{
    store(QStringLiteral("2026-10-01"));
    EXPECT_TRUE(terms.isAccepted());
    terms.accept();
    EXPECT_EQ(terms.acceptedVersion(), QStringLiteral("2026-10-01"));
    EXPECT_FALSE(service.settings.dateValue(QString::fromLatin1(ShareTerms::kAcceptedAtKey)));
    store(QStringLiteral("2026-09-28"));
    EXPECT_FALSE(terms.isAccepted());
}

TEST_F(ShareTermsTest, ConfirmationsThatFailChangeNothing)
{
    store(QStringLiteral("2026-09-29"));
    test::finish(terms.syncIfNeeded());
    EXPECT_TRUE(service.requests.isEmpty()) << "signed out";

    signIn();
    service.settings.set(QString::fromLatin1(ShareTerms::kSyncedAccountsKey), QVariantMap{{QStringLiteral("other"), QStringLiteral("2026-01-01")}});
    const struct {
        const char *name;
        QList<FakeMakerService::Answer> answers;
        int refreshAnswer;
        bool confirmed;
        int requests;
    } cases[] = {
        {"500", {{500}}, 200, false, 1},
        {"401 twice", {{401}, {401}}, 200, false, 2},
        {"401, a failed refresh", {{401}}, 500, false, 1},
        {"401 then 204", {{401}, {204}}, 200, true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.requests.clear();
        for (const FakeMakerService::Answer &answer : c.answers)
            service.script("POST /me/terms", answer);
        service.answer("POST /auth/refresh", c.refreshAnswer == 200
                                                 ? FakeMakerService::json(200, {{QStringLiteral("accessToken"), QStringLiteral("access-1")},
                                                                                {QStringLiteral("refreshToken"), QStringLiteral("refresh-1")}})
                                                 : FakeMakerService::Answer{c.refreshAnswer});
        test::finish(terms.syncIfNeeded());
        EXPECT_EQ(service.requestsTo("POST /me/terms").size(), c.requests);
        EXPECT_EQ(synced().contains(QStringLiteral("acct-7")), c.confirmed);
        EXPECT_EQ(synced().value(QStringLiteral("other")), QStringLiteral("2026-01-01")) << "other accounts stay";
    }

    terms.forgetSync();
    EXPECT_FALSE(synced().contains(QStringLiteral("acct-7")));
    EXPECT_TRUE(synced().contains(QStringLiteral("other")));
}

TEST_F(ShareTermsTest, ARecordOfAnotherShapeCountsAsEmptyAndAStoppedServiceAsAFailure)
{
    signIn();
    store(QStringLiteral("2026-09-29"));
    service.settings.set(QString::fromLatin1(ShareTerms::kSyncedAccountsKey), QVariantMap{{QStringLiteral("acct-7"), 5}});
    service.answer("POST /me/terms", {200});
    test::finish(terms.syncIfNeeded());
    EXPECT_EQ(synced(), (QVariantMap{{QStringLiteral("acct-7"), QStringLiteral("2026-09-29")}}));

    terms.forgetSync();
    service.stop();
    test::finish(terms.syncIfNeeded());
    EXPECT_FALSE(synced().contains(QStringLiteral("acct-7")));
}

TEST_F(ShareTermsTest, TheTermsPageAndTheVersionTitle)
{
    EXPECT_EQ(ShareTerms::termsPageURL().path(), QStringLiteral("/terms"));
    EXPECT_EQ(ShareTerms::currentVersionTitle(), QStringLiteral("September 2026"));
}

} // namespace
} // namespace wf
