// Asking the person about one change, and the window that asks.

#include "browser/WindowRegistry.h"
#include "connector/CoworkApproval.h"
#include "connector/widgets/CoworkApprovalWindow.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"

#include "support/TestSupport.h"
#include "ui/AppTheme.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace wf::test {
namespace {

class CoworkChangeApproval : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    struct Shown {
        CoworkPrompt prompt;
        std::function<void(CoworkPromptAnswer)> answer;
        QPointer<QObject> window;
    };
    QList<Shown> shown;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        CoworkApproval::shared().setTimeSourceForTesting(time);
        CoworkApproval::setPresenter([this](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer) -> QObject * {
            auto *window = new QObject;
            shown.append({prompt, std::move(answer), window});
            return window;
        });
    }
    void TearDown() override
    {
        CoworkApproval::setPresenter({});
        CoworkApproval::shared().setTimeSourceForTesting(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    static CoworkChange change(const QString &tool, int items = 2, QList<CoworkSensitivePlace> sensitive = {})
    {
        CoworkChange c;
        c.tool = tool;
        c.sentence = QStringLiteral("Move %1 items to \u201CDocuments\u201D?").arg(items);
        for (int i = 0; i < items; ++i)
            c.items << QStringLiteral("item %1").arg(i);
        c.sensitive = std::move(sensitive);
        return c;
    }
    static CoworkCall call(QObject *connection = nullptr)
    {
        CoworkCall c;
        c.peer = CoworkPeer::Identity{QStringLiteral("com.fenwickery.wrenfold.mcp"), {}, QStringLiteral("/x/wrenfold-mcp"), QStringLiteral("Claude")};
        c.connection = connection;
        return c;
    }
    /// Starts the approval; `result` is set once it answers.
    struct Running {
        std::optional<CoworkExpected<void>> result;
        QCoro::Task<> task;
    };
    std::unique_ptr<Running> start(CoworkChange c, CoworkCall k)
    {
        auto running = std::make_unique<Running>();
        Running *r = running.get();
        running->task = [](Running *r, CoworkChange c, CoworkCall k) -> QCoro::Task<> {
            QCoro::Task<CoworkExpected<void>> approving = CoworkApproval::approveChange(std::move(c), std::move(k));
            r->result = co_await std::move(approving);
        }(r, std::move(c), std::move(k));
        return running;
    }
};

TEST_F(CoworkChangeApproval, AllowedToolsGoThroughUnlessTheyTouchASensitivePlaceOrSendFilesAway)
{
    defaults.set(QString::fromLatin1(CoworkApproval::kAllowedToolsKey), QVariantList{QStringLiteral("move"), QStringLiteral("upload")});
    auto allowed = start(change(QStringLiteral("move")), call());
    ASSERT_TRUE(waitUntil([&] { return allowed->result.has_value(); }, 30000));
    EXPECT_TRUE(allowed->result->has_value());
    EXPECT_TRUE(shown.isEmpty()) << "no window";

    const QString bashrc = QDir::homePath() + QStringLiteral("/.bashrc");
    auto shell = start(change(QStringLiteral("move"), 1, {{bashrc, CoworkPlaceKind::shell}}), call());
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }, 30000));
    EXPECT_EQ(shown[0].prompt.dangers,
              QStringList{QStringLiteral("\u201C~/.bashrc\u201D is a shell start-up file. What is written there runs every time a terminal opens.")});
    EXPECT_EQ(shown[0].prompt.dontAskAgain, std::nullopt) << "asked every time";
    shown[0].answer({true, false});
    ASSERT_TRUE(waitUntil([&] { return shell->result.has_value(); }, 30000));
    EXPECT_TRUE(shell->result->has_value());

    auto upload = start(change(QStringLiteral("upload")), call());
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }, 30000)) << "sending files away is always asked";
    shown[1].answer({false, false});
    ASSERT_TRUE(waitUntil([&] { return upload->result.has_value(); }, 30000));
    EXPECT_EQ(upload->result->error().message, QStringLiteral("The person at the computer did not allow that, so nothing was changed."));
}

TEST_F(CoworkChangeApproval, TheWindowListsTheChangeAndTheCheckBoxStoresTheTool)
{
    auto running = start(change(QStringLiteral("set_tags"), 9), call());
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }, 30000));
    const CoworkPrompt &prompt = shown[0].prompt;
    EXPECT_EQ(prompt.title, QStringLiteral("Move 9 items to \u201CDocuments\u201D?"));
    EXPECT_EQ(prompt.subtitle, QStringLiteral("Asked by Claude."));
    ASSERT_EQ(prompt.items.size(), 7);
    EXPECT_EQ(prompt.items.last(), QStringLiteral("and 3 more"));
    EXPECT_EQ(prompt.dontAskAgain, QStringLiteral("Don\u2019t ask again for \u201CTag files\u201D"));
    QPointer<QObject> window = shown[0].window;
    shown[0].answer({true, true});
    ASSERT_TRUE(waitUntil([&] { return running->result.has_value(); }, 30000));
    EXPECT_TRUE(running->result->has_value());
    EXPECT_EQ(CoworkApproval::allowedTools(), QStringList{QStringLiteral("set_tags")});
    EXPECT_TRUE(window.isNull());
    // Allowed now: the next one goes through without a window.
    auto next = start(change(QStringLiteral("set_tags")), call());
    ASSERT_TRUE(waitUntil([&] { return next->result.has_value(); }, 30000));
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(CoworkChangeApproval, NoAnswerInTwoMinutesOrAClosedConnectionChangesNothing)
{
    auto unanswered = start(change(QStringLiteral("move")), call());
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }, 30000));
    QPointer<QObject> window = shown[0].window;
    time->advanceBy(CoworkApproval::kWait);
    ASSERT_TRUE(waitUntil([&] { return unanswered->result.has_value(); }, 30000));
    EXPECT_EQ(unanswered->result->error().message,
              QStringLiteral("The person at the computer did not answer within 2 minutes, so nothing was changed."));
    EXPECT_TRUE(window.isNull()) << "the window closes";

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    QLocalSocket connection;
    ASSERT_TRUE(connection.setSocketDescriptor(pair[0]));
    auto closing = start(change(QStringLiteral("move")), call(&connection));
    ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }, 30000));
    QPointer<QObject> second = shown[1].window;
    ::close(pair[1]);
    ASSERT_TRUE(waitUntil([&] { return closing->result.has_value(); }, 30000));
    EXPECT_FALSE(closing->result->has_value());
    EXPECT_TRUE(second.isNull()) << "the connection took its window with it";
}

TEST(CoworkApprovalWindowTest, ItShowsThePromptAndOnlyTheButtonsAnswer)
{
    CoworkPrompt prompt = CoworkApproval::prompt(
        CoworkPeer::Identity{QStringLiteral("com.fenwickery.wrenfold.mcp"), {}, QStringLiteral("/x/wrenfold-mcp"), QStringLiteral("Claude")}, 1234);
    prompt.dontAskAgain = QStringLiteral("Don\u2019t ask again for \u201CMove files\u201D");
    QList<CoworkPromptAnswer> answers;
    CoworkApprovalWindow window(prompt, [&](CoworkPromptAnswer answer) { answers << answer; });
    window.show();
    const QImage shot = window.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    QStringList texts;
    for (QLabel *label : window.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Let Claude use Wrenfold?")));
    EXPECT_TRUE(texts.contains(QStringLiteral("wrenfold-mcp, process 1234")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Asked again next time you open Wrenfold.")));
    EXPECT_EQ(window.allowButton()->text(), QStringLiteral("Allow"));
    EXPECT_EQ(window.declineButton()->text(), QStringLiteral("Don\u2019t Allow"));
    EXPECT_FALSE(window.allowButton()->isDefault());
    EXPECT_FALSE(window.allowButton()->autoDefault());
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_TRUE(answers.isEmpty()) << "Return answers nothing";
    window.dontAskAgain()->setChecked(true);
    window.allowButton()->click();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers[0].allowed);
    EXPECT_TRUE(answers[0].dontAskAgain);

    QList<CoworkPromptAnswer> escaped;
    CoworkApprovalWindow second(prompt, [&](CoworkPromptAnswer answer) { escaped << answer; });
    second.show();
    QTest::keyClick(&second, Qt::Key_Escape);
    ASSERT_EQ(escaped.size(), 1);
    EXPECT_FALSE(escaped[0].allowed);

    QList<CoworkPromptAnswer> closed;
    CoworkApprovalWindow third(prompt, [&](CoworkPromptAnswer answer) { closed << answer; });
    third.show();
    third.close();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_FALSE(closed[0].allowed);
    third.close();
    EXPECT_EQ(closed.size(), 1) << "answered once";
}

TEST(CoworkApprovalWindowTest, ALongNameIsReadWholeOnAsManyLinesAsItTakes)
{
    const QString name = QString(251, u'a') + QStringLiteral(".txt");
    CoworkPrompt prompt;
    prompt.title = QStringLiteral("Write the new file \u201C%1\u201D in \u201CDocuments\u201D?").arg(name);
    prompt.subtitle = QStringLiteral("Asked by Claude.");
    prompt.items = {QStringLiteral("/home/someone/Documents/") + name};
    CoworkApprovalWindow window(prompt, [](CoworkPromptAnswer) {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    EXPECT_LE(window.width(), 700) << "the window keeps to a readable width";
    const QRect inside = window.rect();
    for (const char *part : {"title", "item"}) {
        SCOPED_TRACE(part);
        auto *label = window.findChild<QLabel *>(QLatin1String(part));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(name));
        const QRect placed(label->mapTo(&window, QPoint(0, 0)), label->size());
        EXPECT_TRUE(inside.contains(placed)) << "within the window";
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shown";
        EXPECT_GT(label->heightForWidth(label->width()), 3 * label->fontMetrics().height()) << "wrapped inside the name";
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->text(QAccessible::Name).contains(name));
    }
}

TEST(CoworkApprovalWindowTest, ItStandsOverTheWindowUsedLastOrMidScreenWithNone)
{
    const CoworkPrompt prompt = CoworkApproval::prompt(
        CoworkPeer::Identity{QStringLiteral("com.fenwickery.wrenfold.mcp"), {}, QStringLiteral("/x/wrenfold-mcp"), QStringLiteral("Claude")}, 1234);
    QWidget first;
    QWidget second;
    // Both within the smallest screen a test runs on.
    first.setGeometry(20, 30, 400, 300);
    second.setGeometry(150, 100, 600, 450);
    for (QWidget *window : {&first, &second}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    }
    auto time = std::make_shared<platform::ManualTimeSource>();
    WindowRegistry::shared().setTimeSourceForTesting(time);
    WindowEntry *older = WindowRegistry::shared().registerWindow(first.windowHandle(), nullptr);
    time->advanceBy(std::chrono::seconds(1));
    WindowEntry *newer = WindowRegistry::shared().registerWindow(second.windowHandle(), nullptr);
    const auto unregister = qScopeGuard([&] {
        WindowRegistry::shared().unregister(older->id());
        WindowRegistry::shared().unregister(newer->id());
        WindowRegistry::shared().setTimeSourceForTesting(nullptr);
    });
    time->advanceBy(std::chrono::seconds(1));
    WindowRegistry::shared().noteFocused(older->id());
    EXPECT_EQ(CoworkApprovalWindow::frontWindow(), first.windowHandle()) << "the window focused last";
    second.hide();
    time->advanceBy(std::chrono::seconds(1));
    WindowRegistry::shared().noteFocused(newer->id());
    EXPECT_EQ(CoworkApprovalWindow::frontWindow(), first.windowHandle()) << "a hidden window is passed over";
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second, 30000));
    ASSERT_EQ(CoworkApprovalWindow::frontWindow(), second.windowHandle());

    CoworkApprovalWindow over(prompt, [](CoworkPromptAnswer) {});
    over.showOver(CoworkApprovalWindow::frontWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&over, 30000));
    EXPECT_EQ(over.windowHandle()->transientParent(), second.windowHandle()) << "kept over the front window";
    const QRect front = second.frameGeometry();
    EXPECT_TRUE(front.contains(over.frameGeometry())) << "within the front window";
    EXPECT_LE((over.frameGeometry().center() - front.center()).manhattanLength(), 2) << "centred on it";

    // A front window hanging past the screen's corner: the question stays on the screen.
    const QRect visible = first.screen()->availableGeometry();
    first.move(visible.right() - 100, visible.bottom() - 80);
    ASSERT_TRUE(waitUntil([&] { return first.windowHandle()->frameGeometry().topLeft() == QPoint(visible.right() - 100, visible.bottom() - 80); }, 30000));
    CoworkApprovalWindow clamped(prompt, [](CoworkPromptAnswer) {});
    clamped.showOver(first.windowHandle());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&clamped, 30000));
    EXPECT_TRUE(visible.contains(clamped.frameGeometry())) << "on the screen";

    CoworkApprovalWindow alone(prompt, [](CoworkPromptAnswer) {});
    alone.showOver(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alone, 30000));
    EXPECT_EQ(alone.windowHandle()->transientParent(), nullptr);
    EXPECT_LE((alone.frameGeometry().center() - visible.center()).manhattanLength(), 2) << "mid-screen with no window";
}

class CoworkApprovalWindowLook : public ThemeServiceTest
{
protected:
    static double luminance(QColor c) { return AppTheme::relativeLuminance(c.redF(), c.greenF(), c.blueF()); }
};

TEST_F(CoworkApprovalWindowLook, ItsSmallTextsAndCheckBoxAreSeenOnEitherSide)
{
    CoworkPrompt prompt = CoworkApproval::prompt(
        CoworkPeer::Identity{QStringLiteral("com.fenwickery.wrenfold.mcp"), {}, QStringLiteral("/x/wrenfold-mcp"), QStringLiteral("Claude")}, 1234);
    prompt.dontAskAgain = QStringLiteral("Don\u2019t ask again");
    for (const ColorScheme side : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(side == ColorScheme::dark ? "dark" : "light");
        use(std::nullopt, side);
        CoworkApprovalWindow window(prompt, [](CoworkPromptAnswer) {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        const QImage drawn = window.grab().toImage();
        const QColor ground = drawn.pixelColor(2, 2);
        for (const char *name : {"note", "detail"}) {
            SCOPED_TRACE(name);
            auto *label = window.findChild<QLabel *>(QLatin1String(name));
            ASSERT_NE(label, nullptr);
            // The strongest ink of the label's first line against the window behind it.
            const QRect line(label->mapTo(&window, QPoint(0, 0)), QSize(label->width(), label->fontMetrics().height()));
            double best = 1;
            for (int y = line.top(); y <= line.bottom(); ++y)
                for (int x = line.left(); x <= line.right(); ++x)
                    best = std::max(best, AppTheme::contrastRatio(luminance(drawn.pixelColor(x, y)), luminance(ground)));
            EXPECT_GE(best, 3.5) << "the text is read on the window";
        }
        if (side == ColorScheme::light)
            continue; // a white box on a light window
        QCheckBox *box = window.dontAskAgain();
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QColor fill = drawn.pixelColor(box->mapTo(&window, indicator.center()));
        EXPECT_GE(std::abs(qGray(fill.rgb()) - qGray(ground.rgb())), 30) << "the box stands out of the window";
    }
}

} // namespace
} // namespace wf::test
