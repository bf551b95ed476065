// The island's collision card: its size and buttons, its detail line, and the answers its
// buttons and keys give a real transfer service that waits in askConflicts().

#include "operations/FileTransferService.h"
#include "operations/widgets/TransferConflictCard.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/ThemeService.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/LineLimitedLabel.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtGui/QFontMetricsF>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Choice = FileOperations::CollisionChoice;

const QString kReview = QStringLiteral(WF_BINARY_DIR "/review/transfer-conflict");

TransferConflict conflict(bool canMerge, int remaining, bool sameItem = false)
{
    TransferConflict made;
    made.id = QUuid::createUuid();
    made.name = QStringLiteral("Holiday photos");
    made.destination = QUrl::fromLocalFile(QStringLiteral("/tmp"));
    made.existingIsDirectory = canMerge;
    made.existingSize = canMerge ? std::nullopt : std::optional<qint64>(2'500'000);
    made.remaining = remaining;
    made.canMerge = canMerge;
    made.sameItem = sameItem;
    return made;
}

QCoro::Task<> collect(QCoro::Task<QList<Choice>> asking, std::shared_ptr<std::optional<QList<Choice>>> into)
{
    *into = co_await asking;
}

class ConflictCard : public ::testing::Test
{
public:
    void SetUp() override { ThemeService::shared().apply(std::nullopt); }
    void TearDown() override { drainPools(); }

    /// The tree's folder, holding the empty "a.txt" and "b.txt" the questions are about.
    QUrl folderHoldingAAndB() const
    {
        QFile(tree.path() + QStringLiteral("/a.txt")).open(QIODevice::WriteOnly);
        QFile(tree.path() + QStringLiteral("/b.txt")).open(QIODevice::WriteOnly);
        return platform::fileUrl(platform::canonicalPath(tree.path()));
    }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    TempTree tree;
};

TEST_F(ConflictCard, WidthButtonsAndCheckboxFollowTheQuestion)
{
    QDir().mkpath(kReview);
    const struct {
        const char *name;
        bool canMerge;
        int remaining;
        int width;
        QStringList buttons;
        const char *prominent;
        bool sameItem = false;
    } cases[] = {
        {"merge", true, 3, 440, {"skip", "keepBoth", "replace", "merge"}, "merge"},
        {"replace", false, 0, 360, {"skip", "keepBoth", "replace"}, "replace"},
        {"replace-one-more", false, 1, 360, {"skip", "keepBoth", "replace"}, "replace"},
        // An item cannot replace itself: a paste into its own folder keeps both or skips.
        {"a copy into its own folder keeps both by default", false, 0, 360, {"skip", "keepBoth"}, "keepBoth", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TransferConflictCard card(conflict(c.canMerge, c.remaining, c.sameItem), service);
        card.adjustSize();
        card.grab().save(kReview + QLatin1Char('/') + QString::fromLatin1(c.name).left(16) + QStringLiteral(".png"));
        EXPECT_EQ(card.width(), c.width);
        QStringList present;
        for (const char *name : {"skip", "keepBoth", "replace", "merge"}) {
            if (auto *button = card.findChild<GlassPillButton *>(QString::fromLatin1(name))) {
                present.append(QString::fromLatin1(name));
                EXPECT_EQ(button->options().prominent, qstrcmp(name, c.prominent) == 0) << name;
            }
        }
        EXPECT_EQ(present, c.buttons);
        auto *box = card.findChild<QCheckBox *>(QStringLiteral("applyToRemaining"));
        EXPECT_EQ(box != nullptr, c.remaining >= 1);
        if (box) {
            EXPECT_EQ(box->text(), c.remaining == 1 ? QStringLiteral("Apply to the 1 remaining item")
                                                    : QStringLiteral("Apply to the 3 remaining items"));
        }
    }
}

TEST_F(ConflictCard, DetailNamesOnlyWhatIsKnownAndLosesItsHead)
{
    TransferConflict folder = conflict(true, 0);
    const QString location = QStringLiteral("in ") + transferLocationLabel(folder.destination);
    EXPECT_EQ(TransferConflictCard::detailText(folder), location + QStringLiteral(" \u00B7 Folder"));

    TransferConflict unknown = conflict(false, 0);
    unknown.existingSize.reset();
    EXPECT_EQ(TransferConflictCard::detailText(unknown), location);

    TransferConflict dated = conflict(false, 0);
    dated.existingDate = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
    EXPECT_EQ(TransferConflictCard::detailText(dated),
              location + QStringLiteral(" \u00B7 2.5 MB \u00B7 ") + QLocale().toString(QDate(2026, 3, 14), QLocale::ShortFormat));
    EXPECT_EQ(TransferConflictCard::incomingText(dated), QString()) << "no incoming item named";

    // Both sides: the incoming item above the existing one.
    TransferConflict both = dated;
    both.incoming = QUrl::fromLocalFile(QStringLiteral("/var/Holiday photos"));
    both.incomingSize = 3000;
    both.incomingDate = QDateTime(QDate(2026, 3, 15), QTime(8, 0));
    EXPECT_EQ(TransferConflictCard::incomingText(both),
              QStringLiteral("Incoming from ") + transferLocationLabel(QUrl::fromLocalFile(QStringLiteral("/var")))
                  + QStringLiteral(" \u00B7 3 KB \u00B7 ") + QLocale().toString(QDate(2026, 3, 15), QLocale::ShortFormat));
    EXPECT_EQ(TransferConflictCard::detailText(both),
              QStringLiteral("Existing in ") + transferLocationLabel(both.destination) + QStringLiteral(" \u00B7 2.5 MB \u00B7 ")
                  + QLocale().toString(QDate(2026, 3, 14), QLocale::ShortFormat));
    TransferConflictCard bothCard(both, service);
    bothCard.adjustSize();
    bothCard.grab().save(kReview + QStringLiteral("/both.png"));
    EXPECT_NE(bothCard.findChild<QWidget *>(QStringLiteral("incoming")), nullptr);

    // A long name wraps to two lines; a long location keeps its end.
    TransferConflict longOne = conflict(false, 0);
    longOne.name = QStringLiteral("A very long name of a document that will not fit on one line of the card at all.pdf");
    QString deep = tree.path();
    for (int k = 0; k < 12; ++k)
        deep += QStringLiteral("/a folder with a rather long name that fills the line, number %1").arg(k);
    QDir().mkpath(deep);
    longOne.destination = QUrl::fromLocalFile(deep);
    TransferConflictCard card(longOne, service);
    card.adjustSize();
    card.grab().save(kReview + QStringLiteral("/long.png"));
    auto *title = card.findChild<LineLimitedLabel *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->lines().size(), 2);
    EXPECT_GE(title->height(), 2 * title->fontMetrics().lineSpacing()) << "the card makes room for both lines";
    auto *detail = card.findChild<QWidget *>(QStringLiteral("detail"));
    ASSERT_NE(detail, nullptr);
    const QString shown = TransferConflictCard::fitted(TransferConflictCard::detailLine(longOne), QFontMetricsF(detail->font()),
                                                       detail->width());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("in \u2026"))) << "the words before the location stay: " << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("number 11 \u00B7 2.5 MB"))) << shown.toStdString();
    EXPECT_LE(QFontMetricsF(detail->font()).horizontalAdvance(shown), detail->width());
}

// A detail line that does not fit loses the beginning of its location, whole folders first,
// and keeps the words around it: "Incoming from … › Fixture folder · Folder", never "…ing from".
TEST_F(ConflictCard, ADetailLineCutsItsLocationAndKeepsTheWordsAroundIt)
{
    QFont font;
    font.setPixelSize(11);
    const QFontMetricsF metrics(font);
    const auto width = [&](const QString &text) { return metrics.horizontalAdvance(text) + 0.5; };
    const TransferConflictCard::DetailLine line{QStringLiteral("Incoming from "), QStringLiteral("Projects 2024 \u203A Fixture folder"),
                                                QStringLiteral(" \u00B7 Folder \u00B7 29/12/2026")};
    const QString dropped = QStringLiteral("Incoming from \u2026 \u203A Fixture folder \u00B7 Folder \u00B7 29/12/2026");
    struct Case {
        const char *name;
        double width;
        QString expected; ///< empty: checked by its form below
    };
    const Case cases[] = {
        {"whole", width(line.text()), line.text()},
        {"the first folder goes", width(dropped), dropped},
        {"then the last one loses its beginning", width(QStringLiteral("Incoming from \u2026folder \u00B7 Folder \u00B7 29/12/2026")),
         QStringLiteral("Incoming from \u2026folder \u00B7 Folder \u00B7 29/12/2026")},
        {"too narrow for the words around it: cut at the end", width(QStringLiteral("Incoming from Pro")), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = TransferConflictCard::fitted(line, metrics, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
        if (!c.expected.isEmpty())
            EXPECT_EQ(shown, c.expected);
        else
            EXPECT_EQ(shown, metrics.elidedText(line.text(), Qt::ElideRight, c.width));
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Incom"))) << shown.toStdString();
    }

    // On the card itself, the incoming line of a copy from a folder two levels down.
    TransferConflict both = conflict(true, 0);
    const QString source = tree.dir(QStringLiteral("t2/Fixture folder with a much longer name than the card holds"));
    both.incoming = QUrl::fromLocalFile(source + QStringLiteral("/Photos"));
    both.incomingIsDirectory = true;
    TransferConflictCard card(both, service);
    card.adjustSize();
    card.show();
    auto *incoming = card.findChild<QWidget *>(QStringLiteral("incoming"));
    ASSERT_TRUE(incoming);
    const QString shown = TransferConflictCard::fitted(*TransferConflictCard::incomingLine(both), QFontMetricsF(incoming->font()),
                                                       incoming->width());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Incoming from "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" \u00B7 Folder"))) << shown.toStdString();
    card.grab().save(kReview + QStringLiteral("/incoming-cut.png"));
}

TEST_F(ConflictCard, ButtonsAndEscapeAnswerTheWaitingQuestion)
{
    const QUrl destination = folderHoldingAAndB();
    struct Case {
        const char *name;
        const char *button; ///< null: Escape
        bool apply;
        Choice expected;
    };
    const Case cases[] = {
        {"skip", "skip", false, Choice::skip},
        {"keep both", "keepBoth", true, Choice::keepBoth},
        {"replace", "replace", false, Choice::replace},
        {"escape, checkbox off", nullptr, false, Choice::skip},
        {"escape, checkbox on", nullptr, true, Choice::skip},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto answers = std::make_shared<std::optional<QList<Choice>>>();
        collect(service.askConflicts({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, destination, {}), answers);
        ASSERT_TRUE(waitUntil([&] { return service.pendingConflict().has_value(); }));
        auto card = std::make_unique<TransferConflictCard>(*service.pendingConflict(), service);
        card->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
        card->activateWindow();
        auto *box = card->findChild<QCheckBox *>(QStringLiteral("applyToRemaining"));
        ASSERT_NE(box, nullptr);
        box->setChecked(c.apply);

        if (c.button)
            card->findChild<QAbstractButton *>(QString::fromLatin1(c.button))->click();
        else
            QTest::keyClick(card->windowHandle(), Qt::Key_Escape);
        if (!c.apply) {
            // The second name is asked on its own; answer it from a fresh card.
            ASSERT_TRUE(waitUntil([&] { return answers->has_value() || service.pendingConflict().has_value(); }));
            ASSERT_FALSE(answers->has_value());
            card = std::make_unique<TransferConflictCard>(*service.pendingConflict(), service);
            card->findChild<QAbstractButton *>(QStringLiteral("skip"))->click();
        }
        ASSERT_TRUE(waitUntil([&] { return answers->has_value(); }));
        const QList<Choice> expected =
            c.apply ? QList<Choice>{c.expected, c.expected} : QList<Choice>{c.expected, Choice::skip};
        EXPECT_EQ(**answers, expected);
    }

    // Merge, on a question between folders.
    QDir(tree.path()).mkdir(QStringLiteral("f"));
    auto answers = std::make_shared<std::optional<QList<Choice>>>();
    collect(service.askConflicts({QStringLiteral("f")}, destination, {QStringLiteral("f")}), answers);
    ASSERT_TRUE(waitUntil([&] { return service.pendingConflict().has_value(); }));
    TransferConflictCard card(*service.pendingConflict(), service);
    card.findChild<QAbstractButton *>(QStringLiteral("merge"))->click();
    ASSERT_TRUE(waitUntil([&] { return answers->has_value(); }));
    EXPECT_EQ(**answers, QList<Choice>{Choice::merge});
}

TEST_F(ConflictCard, TheCardTakesTheFocusReturnAnswersTheDefaultAndTabWalksItsControls)
{
    const QUrl destination = folderHoldingAAndB();
    struct Case {
        const char *name;
        bool sameItem;
        Qt::Key key;
        int tabs;                ///< Tab presses before the key
        QStringList walk;        ///< the controls Tab reaches from the first, in turn
        Choice expected;
    };
    const QStringList replacing{"applyToRemaining", "skip", "keepBoth", "replace"};
    const QStringList ownFolder{"applyToRemaining", "skip", "keepBoth"};
    const Case cases[] = {
        {"Return answers Replace", false, Qt::Key_Return, 0, replacing, Choice::replace},
        {"keypad Enter answers Replace", false, Qt::Key_Enter, 0, replacing, Choice::replace},
        {"Space presses the button Tab reached", false, Qt::Key_Space, 2, replacing, Choice::skip},
        {"Escape skips wherever the focus is", false, Qt::Key_Escape, 3, replacing, Choice::skip},
        {"into its own folder Return keeps both", true, Qt::Key_Return, 0, ownFolder, Choice::keepBoth},
        {"into its own folder Escape skips", true, Qt::Key_Escape, 0, ownFolder, Choice::skip},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto answers = std::make_shared<std::optional<QList<Choice>>>();
        // The incoming items are the very ones there, as in a paste into their own folder.
        QHash<QString, QUrl> incoming;
        if (c.sameItem) {
            for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")})
                incoming.insert(name, platform::fileUrl(platform::canonicalPath(tree.path()) + u'/' + name));
        }
        collect(service.askConflicts({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, destination, {}, incoming), answers);
        ASSERT_TRUE(waitUntil([&] { return service.pendingConflict().has_value(); }));
        QWidget window;
        auto *card = new TransferConflictCard(*service.pendingConflict(), service, &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QString first = c.sameItem ? QStringLiteral("keepBoth") : QStringLiteral("replace");
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == first; }))
            << "the default button has the focus";

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(card);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->role(), QAccessible::AlertMessage);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("\u201Ca.txt\u201D already exists"));

        for (const QString &next : c.walk) {
            QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == next; }))
                << "Tab reaches " << next.toStdString();
        }
        // Back at the default button; then the case's own walk.
        for (int i = 0; i < c.tabs; ++i)
            QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        auto *box = card->findChild<QCheckBox *>(QStringLiteral("applyToRemaining"));
        ASSERT_TRUE(box);
        box->setChecked(true);
        QTest::keyClick(window.windowHandle(), c.key);
        ASSERT_TRUE(waitUntil([&] { return answers->has_value(); })) << "the key answered";
        EXPECT_EQ(**answers, (QList<Choice>{c.expected, c.expected}));
    }
}

} // namespace
} // namespace wf::test
