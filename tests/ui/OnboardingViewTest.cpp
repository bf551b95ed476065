#include "app/UpdaterController.h"
#include "platform/DefaultsStore.h"
#include "ui/FullDiskAccessState.h"
#include "ui/OnboardingState.h"
#include "ui/widgets/OnboardingPages.h"
#include "ui/widgets/OnboardingView.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace wf::test {
namespace {

/// A stand-in for what lies beneath the overlay: counts the keys, clicks and focus it gets.
class PaneProbe : public QWidget
{
public:
    explicit PaneProbe(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int keys = 0;
    int presses = 0;
    int wheels = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keys;
        event->accept();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

/// A window with a pane under an overlay, and a window shortcut on Delete (as the trash
/// command has one).
struct Host {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PaneProbe *pane = new PaneProbe(window.get());
    QAction *trash = new QAction(window.get());
    int trashed = 0;
    int focusBacks = 0;
    QPointer<OnboardingView> overlay;

    Host(OnboardingState &state, FullDiskAccessState &access)
    {
        window->resize(900, 720);
        pane->setGeometry(window->rect());
        trash->setShortcut(Qt::Key_Delete);
        window->addAction(trash);
        QObject::connect(trash, &QAction::triggered, [this] { ++trashed; });
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        pane->setFocus();
        overlay = OnboardingView::attach(window.get(), [this] {
            ++focusBacks;
            pane->setFocus();
        }, state, access);
    }
};

class OnboardingViewTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    platform::MemoryDefaultsStore accessDefaults;
    std::unique_ptr<OnboardingState> state = std::make_unique<OnboardingState>(defaults);
    FullDiskAccessState access{accessDefaults};

    void TearDown() override
    {
        drainPools();
        FullDiskAccessState::setProbeForTesting({});
    }

    static void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button->isVisible()) << qPrintable(button->objectName());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void settle(OnboardingView *overlay)
    {
        ASSERT_TRUE(waitUntil([&] { return !overlay->isTransitioning(); }));
    }
    static int shownPage(OnboardingView *overlay) { return overlay->page()->property("pageIndex").toInt(); }
};

TEST_F(OnboardingViewTest, FirstLaunchShowsTheFirstPageWithSixDotsAndNoBack)
{
    Host host(*state, access);
    ASSERT_TRUE(host.overlay);
    OnboardingView *overlay = host.overlay;
    EXPECT_EQ(overlay->geometry(), host.window->rect()) << "over the whole window";
    EXPECT_EQ(overlay->index(), 0);
    EXPECT_EQ(shownPage(overlay), 0);
    EXPECT_EQ(overlay->card()->width(), OnboardingView::kCardWidth);
    EXPECT_FALSE(overlay->backButton()->isVisible());
    EXPECT_TRUE(overlay->skipButton()->isVisible());
    EXPECT_TRUE(overlay->continueButton()->isVisible());
    auto *dots = overlay->card()->findChild<QWidget *>(QStringLiteral("onboardingDots"));
    ASSERT_TRUE(dots);
    EXPECT_EQ(OnboardingView::tourPageCount() + 1, 6);
    EXPECT_EQ(dots->width(), 6 * 6 + 5 * 7);

    host.window->resize(1200, 800);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1200, 800)) << "it follows the window";
    EXPECT_EQ(overlay->card()->x(), (1200 - OnboardingView::kCardWidth) / 2) << "centred";
}

TEST_F(OnboardingViewTest, TheButtonsMoveBetweenPagesAndStoreTheTourFlag)
{
    const int n = OnboardingView::tourPageCount();
    struct Case {
        const char *name;
        QStringList presses;
        int index;
        bool tourSeen;
    };
    const Case cases[] = {
        {"Continue goes one page on", {"continue"}, 1, false},
        {"Continue past the last tour page shows the step", QStringList(n, QStringLiteral("continue")), n, true},
        {"Skip on the second page shows the step", {"continue", "skip"}, n, true},
        {"Skip on the first page shows the step", {"skip"}, n, true},
        {"Back from the step shows the last tour page", {"skip", "back"}, n - 1, true},
        {"Back goes one page back", {"continue", "back"}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore store;
        OnboardingState fresh(store);
        Host host(fresh, access);
        OnboardingView *overlay = host.overlay;
        for (const QString &press : c.presses) {
            QAbstractButton *button = press == u"continue" ? overlay->continueButton()
                                    : press == u"skip"     ? overlay->skipButton()
                                                           : overlay->backButton();
            click(button);
            // A second page change may come while the first still moves.
        }
        EXPECT_EQ(overlay->index(), c.index);
        settle(overlay);
        EXPECT_EQ(shownPage(overlay), c.index);
        EXPECT_EQ(overlay->page()->pos(), QPoint(0, 0));
        EXPECT_EQ(overlay->findChildren<QWidget *>(QStringLiteral("onboardingTourPage")).size()
                      + overlay->findChildren<QWidget *>(QStringLiteral("onboardingAccessStep")).size(),
                  1)
            << "the page that left is gone";
        EXPECT_EQ(store.boolValue(OnboardingState::kTourSeenKey).value_or(false), c.tourSeen);
        EXPECT_FALSE(store.contains(OnboardingState::kCompletedKey));
        EXPECT_EQ(overlay->backButton()->isVisible(), c.index > 0);
        EXPECT_EQ(overlay->skipButton()->isVisible(), c.index < n);
    }
}

TEST_F(OnboardingViewTest, TheFirstPageShowsTheApplicationIconAt76AndTheOthersTheirTiles)
{
    QPixmap square(128, 128);
    square.fill(Qt::darkCyan);
    QApplication::setWindowIcon(QIcon(square));
    Host host(*state, access);
    OnboardingView *overlay = host.overlay;
    for (int page = 0; page < OnboardingView::tourPageCount(); ++page) {
        SCOPED_TRACE(page);
        settle(overlay);
        auto *tour = qobject_cast<OnboardingTourPageView *>(overlay->page());
        ASSERT_TRUE(tour);
        EXPECT_EQ(tour->icon()->showsAppIcon(), page == 0);
        EXPECT_EQ(tour->icon()->size(), page == 0 ? QSize(76, 76) : QSize(56, 56));
        EXPECT_EQ(tour->icon()->tile()->isVisibleTo(tour), page != 0);
        if (page == 0) {
            const QImage picture = tour->icon()->grab().toImage();
            EXPECT_EQ(picture.pixelColor(picture.rect().center()), QColor(Qt::darkCyan)) << "the application's own icon";
        }
        click(overlay->continueButton());
    }
    QApplication::setWindowIcon(QIcon());
}

// The application's icon is set once the app has drawn it, after the first window (and its
// welcome) was built: the welcome follows, at 76 px.
TEST_F(OnboardingViewTest, TheFirstPageTakesUpTheApplicationIconSetAfterItWasBuilt)
{
    QApplication::setWindowIcon(QIcon());
    Host host(*state, access);
    OnboardingView *overlay = host.overlay;
    settle(overlay);
    auto *tour = qobject_cast<OnboardingTourPageView *>(overlay->page());
    ASSERT_TRUE(tour);
    EXPECT_FALSE(tour->icon()->showsAppIcon());
    QPixmap square(128, 128);
    square.fill(Qt::darkCyan);
    QApplication::setWindowIcon(QIcon(square));
    EXPECT_TRUE(waitUntil([&] { return tour->icon()->showsAppIcon() && tour->icon()->size() == QSize(76, 76); }));
    EXPECT_FALSE(tour->icon()->tile()->isVisibleTo(tour));
    QApplication::setWindowIcon(QIcon());
}

// Every page puts its title and subtitle at the same top, each as tall as its lines: paging
// moves nothing but what differs.
TEST_F(OnboardingViewTest, TourPagesPutTheirTextsAtOneTop)
{
    QApplication::setWindowIcon(QIcon());
    Host host(*state, access);
    OnboardingView *overlay = host.overlay;
    std::optional<int> subtitleTop;
    for (int page = 0; page < OnboardingView::tourPageCount(); ++page) {
        SCOPED_TRACE(page);
        settle(overlay);
        auto *tour = qobject_cast<OnboardingTourPageView *>(overlay->page());
        ASSERT_TRUE(tour);
        const QList<QLabel *> texts = tour->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_GE(texts.size(), 2);
        QLabel *title = texts.at(0);
        QLabel *subtitle = texts.at(1);
        for (QLabel *label : {title, subtitle})
            EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << qPrintable(label->text());
        // One line of title on every page: the subtitles start at one top.
        if (!subtitleTop)
            subtitleTop = subtitle->y();
        EXPECT_EQ(subtitle->y(), *subtitleTop) << qPrintable(title->text());
        click(overlay->continueButton());
    }
}

TEST_F(OnboardingViewTest, ARestartWithTheTourSeenOpensAtTheStep)
{
    state->markTourSeen();
    auto relaunched = std::make_unique<OnboardingState>(defaults);
    Host host(*relaunched, access);
    OnboardingView *overlay = host.overlay;
    EXPECT_EQ(overlay->index(), OnboardingView::tourPageCount());
    auto *step = qobject_cast<OnboardingAccessStepView *>(overlay->page());
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->showsGranted()) << "Linux has nothing to grant";
    EXPECT_TRUE(step->findChild<QWidget *>(QStringLiteral("accessGranted")));
    EXPECT_TRUE(overlay->backButton()->isVisible());
    EXPECT_FALSE(overlay->skipButton()->isVisible());

    defaults.setBool(OnboardingState::kCompletedKey, true);
    const OnboardingState completed(defaults);
    QWidget plain;
    EXPECT_EQ(OnboardingView::attach(&plain, {}, const_cast<OnboardingState &>(completed), access), nullptr)
        << "a completed onboarding lays nothing over a window";
}

TEST_F(OnboardingViewTest, ContinueOnTheStepCompletesAndTakesTheOverlayOffEveryWindow)
{
    state->markTourSeen();
    Host first(*state, access);
    Host second(*state, access);
    ASSERT_TRUE(first.overlay && second.overlay);
    QSignalSpy completed(state.get(), &OnboardingState::isCompletedChanged);

    click(second.overlay->continueButton());
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(defaults.boolValue(OnboardingState::kCompletedKey), true);
    EXPECT_FALSE(first.overlay->isVisible());
    EXPECT_FALSE(second.overlay->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(!first.overlay && !second.overlay) << "both overlays go";
    EXPECT_EQ(first.focusBacks, 1);
    EXPECT_EQ(second.focusBacks, 1);

    // The keys are the window's again.
    first.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first.window.get()));
    QTest::keyClick(first.pane, Qt::Key_A);
    EXPECT_EQ(first.pane->keys, 1);
    QTest::keyClick(first.pane, Qt::Key_Delete);
    EXPECT_EQ(first.trashed, 1);
}

TEST_F(OnboardingViewTest, AfterSkipTheStepsContinueAndReturnEndTheTour)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Return" : "click");
        platform::MemoryDefaultsStore store;
        OnboardingState fresh(store);
        Host host(fresh, access);
        ASSERT_TRUE(host.overlay);
        click(host.overlay->skipButton());
        settle(host.overlay);
        if (byKey) {
            QWidget *focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : host.window.get(), Qt::Key_Return);
        } else {
            click(host.overlay->continueButton());
        }
        EXPECT_TRUE(fresh.isCompleted());
        EXPECT_TRUE(!host.overlay || !host.overlay->isVisible());
    }
}

TEST_F(OnboardingViewTest, ClicksAndKeysOnTheDimmedAreaReachNothingBeneath)
{
    Host host(*state, access);
    OnboardingView *overlay = host.overlay;
    QWindow *window = host.window->windowHandle();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return host.window->focusWidget() == overlay; }))
        << "the overlay takes the keyboard";

    // Around the card, where only the dimmed window shows.
    const QPoint corner(10, 10);
    ASSERT_FALSE(overlay->card()->geometry().contains(corner));
    QTest::mouseClick(window, Qt::LeftButton, {}, corner);
    QTest::mouseDClick(window, Qt::LeftButton, {}, corner);
    // Keys, as the window gets them (shortcuts included) and sent straight to the pane. Return
    // and Escape are the sheet's own (its default button and closing it), tested with the window.
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Space, Qt::Key_Tab, Qt::Key_A}) {
        QTest::keyClick(window, key);
        QTest::keyClick(host.pane, key);
    }
    QTest::keyClick(host.pane, Qt::Key_Backspace, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(host.pane->presses, 0);
    EXPECT_EQ(host.pane->keys, 0);
    EXPECT_EQ(host.trashed, 0) << "no shortcut of the window fires";
    EXPECT_EQ(overlay->index(), 0) << "the overlay's buttons have no keys either";
    EXPECT_TRUE(overlay->isVisible());

    // Focus taken by something beneath comes back to the overlay.
    host.pane->setFocus();
    ASSERT_EQ(host.window->focusWidget(), host.pane);
    EXPECT_TRUE(waitUntil([&] { return host.window->focusWidget() == overlay; }));
    EXPECT_EQ(overlay->handleCommand(CommandID::moveToTrash), true) << "commands end at the overlay";
}

TEST_F(OnboardingViewTest, TabWalksTheCardsButtonsAndTheFocusedOneIsPressedByKey)
{
    Host host(*state, access);
    OnboardingView *overlay = host.overlay;
    QWindow *window = host.window->windowHandle();
    ASSERT_TRUE(waitUntil([&] { return host.window->focusWidget() == overlay; }));
    click(overlay->continueButton());
    settle(overlay);
    ASSERT_EQ(overlay->index(), 1);

    // Round the card, both ways, never beneath it.
    const QList<QWidget *> forward{overlay->backButton(), overlay->skipButton(), overlay->continueButton(),
                                   overlay->backButton()};
    for (QWidget *expected : forward) {
        QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected) << qPrintable(expected->objectName()) << " got " << qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() + QStringLiteral("/") + QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : QStringLiteral("none"));
    }
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), overlay->continueButton());

    // A key meant for the window does nothing while a button has the focus.
    QTest::keyClick(window, Qt::Key_Delete);
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_EQ(host.trashed, 0);
    EXPECT_EQ(host.pane->keys, 0);
    EXPECT_EQ(overlay->index(), 1);

    // Return presses the focused button, not Continue; Space too.
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), overlay->backButton());
    QTest::keyClick(window, Qt::Key_Return);
    settle(overlay);
    EXPECT_EQ(overlay->index(), 0);
    overlay->continueButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    settle(overlay);
    EXPECT_EQ(overlay->index(), 1);
}

TEST_F(OnboardingViewTest, TheStepFollowsTheAccessStateAndItsLinksOpenWhereTheySay)
{
    // A desktop that refuses the probe, until the person grants access in its settings.
    const auto granted = std::make_shared<std::atomic<bool>>(false);
    FullDiskAccessState::setProbeForTesting([granted](const QStringList &) { return granted->load(); });
    access.refresh();
    ASSERT_TRUE(waitUntil([&] { return !access.isGranted(); }));
    state->markTourSeen();
    Host host(*state, access);
    auto *step = qobject_cast<OnboardingAccessStepView *>(host.overlay->page());
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->showsGranted());
    auto *open = step->findChild<QAbstractButton *>(QStringLiteral("openPrivacySettings"));
    ASSERT_TRUE(open);
    const int opened = FullDiskAccessState::privacySettingsOpenedForTesting();
    click(open);
    EXPECT_EQ(FullDiskAccessState::privacySettingsOpenedForTesting(), opened + 1);
    EXPECT_TRUE(host.overlay) << "the onboarding stays where it is";

    // Access granted there shows once the app probes again (on becoming active), without a click.
    granted->store(true);
    access.refresh();
    EXPECT_TRUE(waitUntil([&] { return step->showsGranted(); }));
    EXPECT_FALSE(step->findChild<QAbstractButton *>(QStringLiteral("openPrivacySettings")));
    EXPECT_TRUE(step->findChild<QWidget *>(QStringLiteral("accessGranted")));

    // The privacy policy, on the product website.
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    // A rebuilt page's widgets are shown by their layout a turn later.
    QAbstractButton *link = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        link = step->findChild<QAbstractButton *>(QStringLiteral("privacyPolicyLink"));
        return link && link->isVisible();
    }));
    click(link);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], UpdaterController::productSiteURL(QStringLiteral("/privacy")));
    EXPECT_EQ(recorder.opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(recorder.opened[0].path(), QStringLiteral("/privacy"));
}

TEST_F(OnboardingViewTest, EveryPageRendersWithItsDotStrong)
{
    Host host(*state, access);
    OnboardingView *overlay = host.overlay;
    const QString shots = QStringLiteral(WF_BINARY_DIR "/test-shots");
    QDir().mkpath(shots);
    const int n = OnboardingView::tourPageCount();
    for (int page = 0; page <= n; ++page) {
        SCOPED_TRACE(page);
        settle(overlay);
        const QImage image = host.window->grab().toImage();
        image.save(shots + QStringLiteral("/onboarding-%1.png").arg(page));
        // The dots, sampled at their centres in the window's picture.
        auto *dots = overlay->card()->findChild<QWidget *>(QStringLiteral("onboardingDots"));
        const QPoint origin = dots->mapTo(host.window.get(), QPoint(3, 3));
        const qreal ratio = image.devicePixelRatio();
        const auto lightness = [&](int dot) {
            return image.pixelColor(QPointF((origin.x() + dot * 13) * ratio, origin.y() * ratio).toPoint()).lightness();
        };
        for (int dot = 0; dot <= n; ++dot) {
            if (dot != page) {
                EXPECT_GT(lightness(dot) - lightness(page), 80) << "dot " << dot;
            }
        }
        // Something is drawn in the page area: its picture is not one flat colour.
        const QImage area = overlay->page()->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < area.height(); y += 7)
            for (int x = 0; x < area.width(); x += 7)
                colours.insert(area.pixel(x, y));
        EXPECT_GT(colours.size(), 8);
        if (page < n)
            click(overlay->continueButton());
    }
}

} // namespace
} // namespace wf::test

#include "OnboardingViewTest.moc"
