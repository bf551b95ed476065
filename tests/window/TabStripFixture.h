#pragma once

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "settings/ShortcutSettings.h"
#include "window/PinnedTabsStore.h"
#include "window/TabGroupStore.h"

#include "support/TestSupport.h"

#include <QtGui/QEnterEvent>

#include <memory>

namespace wf::test {

/// A window on the folder "first" of a temp tree, with its own group store, fresh pins and
/// default shortcuts; new tabs open the folder "start".
class TabStripFixture : public PaneTest
{
protected:
    TempTree tree;
    TabGroupStore groups;
    std::unique_ptr<AppState> app;

    void SetUp() override
    {
        PaneTest::SetUp();
        // Each window starts from its own tabs, not from the session an earlier one wrote.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        defaults.setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), tree.dir(QStringLiteral("start")));
        PinnedTabsStore::shared().setEntries({});
        ShortcutSettings::shared().resetForTesting();
        app = std::make_unique<AppState>(at(QStringLiteral("first")), nullptr, &groups);
    }
    void TearDown() override
    {
        ShortcutSettings::shared().resetForTesting();
        app.reset();
        PinnedTabsStore::shared().setEntries({});
        runQueuedCalls();
        PaneTest::TearDown();
    }

    QUrl at(const QString &name) { return local(tree.dir(name)); }

    static void hover(QWidget &widget, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&widget, &leave);
        }
    }
};

} // namespace wf::test
