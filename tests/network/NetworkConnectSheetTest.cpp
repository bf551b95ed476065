// The Network page's sign-in sheet offscreen, with a scripted share listing: its options and
// fields, what success and failure do, Cancel during an attempt, the keys, and the keyring.
#include "network/widgets/NetworkConnectSheet.h"

#include "support/MemorySecrets.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Drives a real sign-in sheet over a shown parent window and records what it passes to its two
// callbacks. A test sets the scripted answer, and if needed a gate that delays it, then types,
// clicks or sends keys. The click runs the listing coroutine, which logs its arguments and returns
// the answer; the sheet then calls the success callback or shows its error text. Both callbacks
// write into this object, so it has to outlive the sheet, and answer and gate have to be set
// before Connect is pressed.
struct Sheet {
    MemorySecrets secrets;
    QWidget window;
    std::optional<QList<NetworkShare>> answer;
    std::optional<QFuture<void>> gate;
    QStringList listings;
    QList<std::tuple<std::optional<QString>, std::optional<QString>, bool, QList<NetworkShare>>> successes;
    bool visibleAtSuccess = false;
    QPointer<NetworkConnectSheet> sheet;

    explicit Sheet(bool keyring = true)
    {
        secrets.store.setAvailable(keyring);
        window.resize(800, 600);
        window.show();
        sheet = new NetworkConnectSheet(
            QStringLiteral("nas"),
            [this](QString host, QString user, QString password) -> QCoro::Task<std::optional<QList<NetworkShare>>> {
                // Logged before the gate, so an attempt that is still waiting already counts.
                // Host, user and password are joined with bars, so a guest attempt on "nas" reads
                // "nas||".
                listings << QStringList{host, user, password}.join(u'|');
                if (gate)
                    co_await QFuture<void>(*gate);
                co_return answer;
            },
            [this](std::optional<QString> user, std::optional<QString> password, bool remember, QList<NetworkShare> shares) {
                // The sheet's visibility is sampled inside the callback, because by the time a
                // test looks the sheet may have closed.
                visibleAtSuccess = sheet && sheet->isVisible();
                successes.append({user, password, remember, shares});
            },
            &window);
        sheet->open();
        EXPECT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    }
    // Deletes the sheet before the members go. Left to its parent window, it would die only after
    // successes, listings and answer, which are declared later and so destroyed earlier, while its
    // callbacks still point at them.
    ~Sheet() { delete sheet.data(); }

    template <typename T>
    T *find(const char *name) const
    {
        // Matches on object name and widget type together and gives null when nothing fits.
        // Callers use the result directly, so these names must stay equal to those the sheet sets.
        return sheet->findChild<T *>(QString::fromLatin1(name));
    }
    void type(const QString &name, const QString &password) const
    {
        find<QLineEdit>("network.signInName")->setText(name);
        find<QLineEdit>("network.signInPassword")->setText(password);
    }
};

} // namespace

TEST(NetworkConnectSheet, OpensForARegisteredUserAndKeepsWhatWasTypedAcrossOptions)
{
    Sheet s;
    EXPECT_TRUE(s.find<QRadioButton>("network.registered")->isChecked());
    EXPECT_TRUE(s.find<QLineEdit>("network.signInName")->text().isEmpty());
    EXPECT_TRUE(s.find<QCheckBox>("network.remember")->isChecked());
    EXPECT_FALSE(s.sheet->connectButton()->isEnabled()) << "no name yet";
    EXPECT_EQ(s.sheet->windowTitle(), QStringLiteral("Connect to \u201cnas\u201d"));
    EXPECT_EQ(s.find<QLineEdit>("network.signInPassword")->echoMode(), QLineEdit::Password);

    s.type(QStringLiteral(" "), QStringLiteral("pw"));
    EXPECT_TRUE(s.sheet->connectButton()->isEnabled()) << "a name of blanks is a name";
    // Guest needs no name, so Connect stays enabled; going back to registered must bring back the
    // blank name and the password unchanged.
    s.find<QRadioButton>("network.guest")->click();
    EXPECT_FALSE(s.find<QLineEdit>("network.signInName")->isVisible());
    EXPECT_TRUE(s.sheet->connectButton()->isEnabled());
    s.find<QRadioButton>("network.registered")->click();
    EXPECT_EQ(s.find<QLineEdit>("network.signInName")->text(), QStringLiteral(" "));
    EXPECT_EQ(s.find<QLineEdit>("network.signInPassword")->text(), QStringLiteral("pw"));
}

TEST(NetworkConnectSheet, WhatAListingAnswersDecides)
{
    struct Case {
        const char *name;
        bool guest;
        // No value means that the listing failed; an empty list means that it worked and found no
        // shares.
        std::optional<QList<NetworkShare>> answer;
        bool succeeds;
        QString error;
        // Compared for failing rows only, since a successful row leaves the loop body first.
        bool registeredAfter;
    };
    // The same empty list counts as success for a registered user but as failure for a guest, who
    // needs at least one share.
    const Case cases[] = {
        {"a registered user, an empty list", false, QList<NetworkShare>(), true, {}, true},
        {"a registered user, no listing", false, std::nullopt, false, QStringLiteral("That name or password did not work."), true},
        {"a guest, an empty list", true, QList<NetworkShare>(), false,
         QStringLiteral("Guest access has no shared folders here. Sign in as a registered user."), true},
        {"a guest with a share", true, QList<NetworkShare>{{QStringLiteral("public")}}, true, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new sheet for each row, so that no error text, option or recorded call carries over.
        Sheet s;
        s.answer = c.answer;
        // Typed for guest rows too: the listing must then still get an empty user and password,
        // not "ann" and "pw".
        s.type(QStringLiteral("ann"), QStringLiteral("pw"));
        if (c.guest)
            s.find<QRadioButton>("network.guest")->click();
        s.sheet->connectButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !s.sheet || !s.sheet->isBusy(); }));
        EXPECT_EQ(s.listings, QStringList{c.guest ? QStringLiteral("nas||") : QStringLiteral("nas|ann|pw")});
        EXPECT_EQ(s.successes.size(), c.succeeds ? 1 : 0);
        if (c.succeeds) {
            EXPECT_TRUE(s.visibleAtSuccess) << "the callback runs before the sheet closes";
            EXPECT_TRUE(waitUntil([&] { return !s.sheet->isVisible(); }));
            // A guest is handed on as no value at all, not as an empty string.
            EXPECT_EQ(std::get<0>(s.successes.first()), c.guest ? std::nullopt : std::optional<QString>(QStringLiteral("ann")));
            EXPECT_EQ(std::get<1>(s.successes.first()), c.guest ? std::nullopt : std::optional<QString>(QStringLiteral("pw")));
            continue;
        }
        EXPECT_TRUE(s.sheet->isVisible());
        EXPECT_EQ(s.find<QLabel>("network.signInError")->text(), c.error);
        // A guest who finds nothing is moved to the registered option, where the name typed
        // earlier is still waiting.
        EXPECT_EQ(s.sheet->isRegistered(), c.registeredAfter);
        EXPECT_EQ(s.find<QLineEdit>("network.signInName")->text(), QStringLiteral("ann")) << "the fields stay as typed";
    }
}

TEST(NetworkConnectSheet, ACancelledAttemptHandsNothingOn)
{
    Sheet s;
    QPromise<void> gate;
    // The future stays unfinished until finish() is called, which holds the attempt open for as
    // long as the test needs.
    gate.start();
    s.gate = gate.future();
    // A listing with a share would succeed if not cancelled, so an empty successes list can only
    // come from the cancel.
    s.answer = QList<NetworkShare>{{QStringLiteral("team")}};
    s.type(QStringLiteral("ann"), QStringLiteral("secret"));
    s.sheet->connectButton()->click();
    EXPECT_TRUE(s.sheet->isBusy());
    EXPECT_FALSE(s.sheet->connectButton()->isEnabled()) << "one attempt at a time";
    QTest::keyClick(s.sheet, Qt::Key_Escape);
    EXPECT_FALSE(s.sheet->isVisible()) << "closed at once";
    gate.finish();
    // A hidden sheet stays busy until the listing returns. Waiting for that makes the next checks
    // run after the late answer, not before it.
    ASSERT_TRUE(waitUntil([&] { return !s.sheet->isBusy(); })) << "the late answer came";
    EXPECT_EQ(s.listings.size(), 1);
    EXPECT_TRUE(s.successes.isEmpty()) << "the typed password reaches no one";
}

TEST(NetworkConnectSheet, ReturnConnectsOnlyWhileConnectIsEnabled)
{
    Sheet s;
    s.answer = QList<NetworkShare>{{QStringLiteral("team")}};
    // Return goes to the field, not the button, so this covers the path from a key press to
    // Connect.
    QTest::keyClick(s.find<QLineEdit>("network.signInName"), Qt::Key_Return);
    EXPECT_TRUE(s.listings.isEmpty()) << "no name: Connect is off";
    EXPECT_TRUE(s.sheet->isVisible());
    s.type(QStringLiteral("ann"), QStringLiteral("pw"));
    QTest::keyClick(s.find<QLineEdit>("network.signInPassword"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.successes.size() == 1; }));
}

TEST(NetworkConnectSheet, WithoutAKeyringThePasswordIsNotOfferedForSaving)
{
    {
        Sheet s(true);
        EXPECT_TRUE(s.find<QCheckBox>("network.remember")->isEnabled());
        EXPECT_TRUE(s.find<QLabel>("network.keyringNote")->isHidden());
    }
    Sheet s(false);
    // Polled rather than checked at once, so the sheet may learn after opening that there is no
    // keyring.
    ASSERT_TRUE(waitUntil([&] { return !s.find<QCheckBox>("network.remember")->isEnabled(); }));
    EXPECT_FALSE(s.find<QCheckBox>("network.remember")->isChecked());
    EXPECT_TRUE(s.find<QLabel>("network.keyringNote")->isVisible());
    // An empty list is enough here, because the user is a registered one.
    s.answer = QList<NetworkShare>();
    s.type(QStringLiteral("ann"), QStringLiteral("pw"));
    s.sheet->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s.successes.size() == 1; }));
    EXPECT_FALSE(std::get<2>(s.successes.first())) << "remember is off: nothing will be saved";
}
