// The window's workspace toast: what each kind shows, the keys it names, and that it goes by
// itself three seconds after it came, unless it is taken down first.

#include "workspaces/widgets/WorkspaceToastView.h"
#include "workspaces/widgets/WorkspaceTile.h"

#include "platform/TimeSource.h"
#include "settings/ShortcutSettings.h"
#include "support/WindowStateTest.h"

#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {
namespace {

using Toast = AppState::WorkspaceToast;
using namespace std::chrono_literals;

class WorkspaceToastTest : public WindowStateTest
{
protected:
    // Time moves only through advanceBy, so three seconds pass at once and the edge can be hit to
    // the millisecond.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();

    // The shortcut settings are shared by the whole process, so they are reset here and again in
    // TearDown; otherwise a binding set by one test would leak into the next. The clock has to be
    // in place before a view is made.
    void SetUp() override
    {
        WindowStateTest::SetUp();
        ShortcutSettings::shared().resetForTesting();
        WorkspaceToastView::setTimeSource(clock);
    }
    // Undoes SetUp in reverse order, with the base class last.
    void TearDown() override
    {
        WorkspaceToastView::setTimeSource(nullptr);
        ShortcutSettings::shared().resetForTesting();
        WindowStateTest::TearDown();
    }
    // Takes one of the Toast::Kind functions, such as Toast::Kind::created, and calls it with the
    // same name, colour and symbol each time, so tests differ only in the kind. Every toast gets a
    // new id.
    static Toast toast(Toast::Kind (*kind)(const QString &, WorkspaceColor, WorkspaceSymbol))
    {
        return Toast{QUuid::createUuid(), kind(QStringLiteral("Client hand-off"), WorkspaceColor::orange, WorkspaceSymbol::tray)};
    }
};

TEST_F(WorkspaceToastTest, EachKindSaysWhatHappenedAndWhereToFindIt)
{
    {
        WorkspaceToastView view(toast(Toast::Kind::created), {});
        EXPECT_EQ(view.texts(), (QStringList{QString::fromUtf8("Created “Client hand-off”"),
                                             QStringLiteral("Open it from Workspaces in the tab bar")}));
        EXPECT_FALSE(view.keycap());
        EXPECT_EQ(view.accessibleName(), QString::fromUtf8("Created “Client hand-off”. Open it from Workspaces in the tab bar"));
        const WorkspaceTile *tile = view.findChild<WorkspaceTile *>();
        // Fatal on purpose, since the lines below follow the pointer.
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->size(), QSize(16, 16));
        EXPECT_EQ(tile->color(), WorkspaceColor::orange);
        EXPECT_EQ(tile->symbol(), WorkspaceSymbol::tray);
        EXPECT_EQ(view.findChildren<QAbstractButton *>().size(), 0) << "no buttons";
        EXPECT_DOUBLE_EQ(view.shadowLook().opacity, 0.18);
        EXPECT_EQ(view.shadowLook().offset, 4);
    }
    struct Case {
        const char *name;
        std::optional<KeyboardShortcutBinding> binding; ///< none: the default
        std::optional<QString> keycap;
    };
    const Case cases[] = {
        {"the default keys", std::nullopt, QStringLiteral("Ctrl+`")},
        {"keys the person chose", KeyboardShortcutBinding{QStringLiteral("n"), KeyboardShortcutBinding::control | KeyboardShortcutBinding::alt},
         QStringLiteral("Ctrl+Alt+N")},
        {"no keys at all", KeyboardShortcutBinding{}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The default is set explicitly because the settings outlive each round: without this, a
        // case would inherit the binding of the one before it.
        if (c.binding)
            ShortcutSettings::shared().setBinding(*c.binding, CommandID::nextWindow);
        else
            ShortcutSettings::shared().setBinding(*defaultShortcut(CommandID::nextWindow), CommandID::nextWindow);
        // Made after the binding is set, so the toast is built with that case's keys.
        WorkspaceToastView view(toast(Toast::Kind::openedWindow), {});
        EXPECT_EQ(view.keycap(), c.keycap);
        QStringList expected{QStringLiteral("Client hand-off"), QStringLiteral("opened in a new window")};
        // With no keys, the words "to cycle" go as well, leaving two texts instead of four.
        if (c.keycap)
            expected << *c.keycap << QStringLiteral("to cycle");
        EXPECT_EQ(view.texts(), expected) << "the name as it is, without quotes";
        EXPECT_EQ(view.accessibleName(), c.keycap ? QString::fromUtf8("“Client hand-off” opened in a new window, %1 to cycle").arg(*c.keycap)
                                                  : QString::fromUtf8("“Client hand-off” opened in a new window"));
    }
}

TEST_F(WorkspaceToastTest, ItGoesAfterThreeSecondsUnlessTakenDownFirst)
{
    int dismissed = 0;
    {
        WorkspaceToastView view(toast(Toast::Kind::created), [&] { ++dismissed; });
        // One millisecond short of the limit nothing may happen; the next step reaches exactly
        // 3000 ms and must call back.
        clock->advanceBy(2999ms);
        EXPECT_EQ(dismissed, 0);
        clock->advanceBy(1ms);
        EXPECT_EQ(dismissed, 1);
        clock->advanceBy(10s);
        EXPECT_EQ(dismissed, 1) << "once";
    }
    {
        // The window closes at one second: the toast goes with it and calls nothing.
        auto view = std::make_unique<WorkspaceToastView>(toast(Toast::Kind::openedWindow), [&] { ++dismissed; });
        // One second before the view is destroyed and five after it add up to six, well past the
        // limit. The count stays at the 1 left by the first block, and no active timers means the
        // destroyed view left none running.
        clock->advanceBy(1s);
        view.reset();
        clock->advanceBy(5s);
        EXPECT_EQ(dismissed, 1);
        EXPECT_EQ(clock->activeTimerCount(), 0);
    }
}

} // namespace
} // namespace wf::test
