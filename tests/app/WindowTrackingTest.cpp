/*
 * Follows one top-level widget through the shared window registry: an entry appears at the first
 * show, stays through hiding and a refused close, gets a later focus time on activation, and goes
 * at a later event-loop turn after an accepted close. The test drives real widgets and polls the
 * registry, so it needs a platform where windows can become active. The registry is process-wide,
 * which is why the fixture empties it afterwards.
 */
#include "app/AppState.h"
#include "app/widgets/WindowAccessor.h"
#include "browser/WindowRegistry.h"

#include "support/TestSupport.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// A top-level widget that may refuse to close.
class Refusing : public QWidget
{
public:
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

class WindowTrackingTest : public ::testing::Test
{
protected:
    WindowRegistry &registry = WindowRegistry::shared();

    void TearDown() override
    {
        // The loop walks its own copy of the list, because unregister() changes the registry
        // meanwhile.
        const QList<WindowEntry *> entries = registry.windows();
        for (const WindowEntry *entry : entries)
            registry.unregister(entry->id());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(WindowTrackingTest, RegistersOnFirstShowStampsOnActivationAndLeavesAfterClose)
{
    AppState state;
    auto *widget = new Refusing;
    auto *tracking = new WindowAccessor::TrackingView(widget, &state);
    EXPECT_TRUE(registry.windows().isEmpty()) << "nothing before the window is shown";

    widget->show();
    ASSERT_EQ(registry.windows().size(), 1);
    WindowEntry *entry = registry.windows().first();
    EXPECT_EQ(entry->window(), widget->windowHandle());
    EXPECT_EQ(entry->appState(), &state);
    EXPECT_EQ(tracking->entryID(), entry->id());

    // Shown again: still the one entry.
    widget->hide();
    widget->show();
    EXPECT_EQ(registry.windows().size(), 1);

    // Becoming active stamps the entry at a later turn.
    QWidget other;
    // A second window takes the focus first, so that activating the widget below is a real change.
    other.show();
    other.windowHandle()->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }));
    const auto before = entry->lastFocusedAt();
    widget->windowHandle()->requestActivate();
    EXPECT_TRUE(waitUntil([&] { return entry->lastFocusedAt() > before; }));

    // A refused close keeps the entry.
    widget->refuse = true;
    EXPECT_FALSE(widget->close());
    // Removal comes at a later turn, so a few turns must pass before an unchanged count means
    // anything.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(registry.windows().size(), 1);

    // A close: the entry outlives it by one turn, then goes.
    widget->refuse = false;
    // After the accepted close the widget deletes itself, so nothing below may touch it; the id is
    // copied beforehand.
    widget->setAttribute(Qt::WA_DeleteOnClose);
    const QUuid id = entry->id();
    EXPECT_TRUE(widget->close());
    ASSERT_EQ(registry.windows().size(), 1) << "removed at the next turn, not during the close";
    EXPECT_EQ(registry.windows().first()->id(), id);
    EXPECT_TRUE(waitUntil([&] { return registry.windows().isEmpty(); }));
}

} // namespace
} // namespace wf::test
