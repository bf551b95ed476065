#include "window/TabContextMenuView.h"

#include "activity/ActivityLog.h"
#include "window/WindowActions.h"
#include "settings/CommandID.h"
#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "platform/Paths.h"
#include "settings/ShortcutSettings.h"
#include "ui/ThemeService.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"
#include "window/TabGroupStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

namespace wf::TabContextMenuView {

namespace {

using Row = FileContextMenuRow;
using Action = Row::Action;
using TagColor = wf::TagColor;

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("TabContextMenuView", text, comment);
}

/// The group colour dot: an 18 × 18 image whose oval, inset by 4, is filled with the colour.
QImage groupDot(TagColor color)
{
    constexpr qreal ratio = 2;
    QImage image(QSize(18, 18) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeService::tagColor(color));
    painter.drawEllipse(QRectF(0, 0, 18, 18).adjusted(4, 4, -4, -4));
    return image;
}

/// The tab's state and window may be gone when a row is chosen late; then nothing happens.
struct Target {
    QPointer<BrowserState> tab;
    QPointer<WindowActions> app;
    QUuid id;
    bool live() const { return tab && app; }
};

} // namespace

QString shortcutText(CommandID command)
{
    const auto binding = ShortcutSettings::shared().binding(command);
    return binding ? binding->displayString() : QString();
}

bool isVirtualPage(const QUrl &url)
{
    const QString path = standardizedPath(url);
    for (const char *page : {"/__wrenfold__/Home", "/__wrenfold__/Recents", "/__wrenfold__/Shared",
                             "/__wrenfold__/Free Up Space", "/__wrenfold__/Pinned"}) {
        if (path == QLatin1StringView(page))
            return true;
    }
    if (ActivityLog::isActivityURL(url))
        return true;
    const QLatin1StringView tags(kTagsPagePath);
    return url.isLocalFile() && (path == tags || path.startsWith(tags + u'/'));
}

QList<GroupChoice> groupChoices(const BrowserState &tab, const WindowActions &app)
{
    QList<GroupChoice> choices;
    for (const TabGroup &group : app.groupStore()->groups())
        choices.append({group, tab.groupID() == group.id});
    return choices;
}

QList<Row::SubmenuItem> groupItems(BrowserState &tab, WindowActions &app, const std::function<void()> &dismiss)
{
    const Target target{&tab, &app, tab.id()};
    QList<Row::SubmenuItem> items;
    items.append(Action::make(QStringLiteral("tab.group.new"), tr("New Group…", "Tab menu: make a new tab group from this tab"),
                            QStringLiteral("plus"), [target, dismiss] {
                                dismiss();
                                if (target.live())
                                    target.app->setTabGroupEditor(WindowActions::TabGroupEditorTarget::forNewGroup(target.id));
                            }));
    const QList<GroupChoice> choices = groupChoices(tab, app);
    if (choices.isEmpty())
        return items;
    items.append(Row::Separator{QStringLiteral("tab.group.divider")});
    for (const GroupChoice &choice : choices) {
        const QUuid groupID = choice.group.id;
        Action action = Action::make(QStringLiteral("tab.group.") + groupID.toString(QUuid::WithoutBraces).toUpper(),
                                   choice.group.name.isEmpty() ? tagColorTitle(choice.group.color) : choice.group.name,
                                   QStringLiteral("circle.fill"), [target, dismiss, groupID] {
                                       dismiss();
                                       if (target.live())
                                           target.app->addTabToGroup(target.id, groupID);
                                   });
        action.customIcon = groupDot(choice.group.color);
        action.checked = choice.isCurrent;
        if (choice.isCurrent)
            action.shortcut = QStringLiteral("\u2713");
        items.append(action);
    }
    return items;
}

QList<Row> rows(BrowserState &tab, WindowActions &app, const std::function<bool()> &tearOff,
                const std::function<void()> &dismiss)
{
    const Target target{&tab, &app, tab.id()};
    // A row that dismisses the panel, then acts on a window and tab that still exist.
    const auto acting = [&](const char *id, QString title, const char *symbol, auto act) {
        return Row{Action::make(QString::fromLatin1(id), std::move(title), QString::fromLatin1(symbol), [target, dismiss, act] {
            dismiss();
            if (target.live())
                act(*target.tab, *target.app);
        })};
    };
    const auto separator = [](const char *id) { return Row{Row::Separator{QString::fromLatin1(id)}}; };

    const QList<BrowserState *> tabs = app.tabs();
    const bool pinned = tab.isPinned();
    const bool severalTabs = tabs.size() >= 2;
    QList<Row> rows;

    if (pinned) {
        rows << acting("tab.unpin", tr("Unpin Tab"), "pin.slash",
                       [](BrowserState &tab, WindowActions &app) { app.unpinTab(tab.id()); });
    } else {
        rows << acting("tab.pin", tr("Pin Tab"), "pin", [](BrowserState &tab, WindowActions &app) { app.pinTab(tab.id()); });
    }

    Row::TagsRow colours;
    colours.colors = {TagColor::red, TagColor::orange, TagColor::yellow, TagColor::green,
                      TagColor::blue, TagColor::purple, TagColor::gray};
    if (tab.tabColor())
        colours.active = {*tab.tabColor()};
    colours.toggle = [target, dismiss](TagColor color) {
        // The change first, then the panel closes: the dots show the choice as it goes.
        if (target.live()) {
            const bool same = target.tab->tabColor() == color;
            target.app->setTabColor(same ? std::nullopt : std::optional(color), target.id);
        }
        dismiss();
    };
    rows << Row{colours};

    if (WindowActions::tabGroupsEnabled() && !pinned && WindowActions::isGroupableLocation(tab.currentURL())) {
        rows << separator("separator.group");
        Row::Submenu submenu;
        submenu.id = QStringLiteral("tab.group");
        submenu.title = tr("Add to Group");
        submenu.symbol = QStringLiteral("rectangle.stack");
        submenu.buildItems = [target, dismiss]() -> QList<Row::SubmenuItem> {
            if (!target.live())
                return {};
            return groupItems(*target.tab, *target.app, dismiss);
        };
        rows << Row{submenu};
        if (tab.groupID()) {
            rows << acting("tab.ungroup", tr("Remove from Group"), "rectangle.stack.badge.minus",
                           [](BrowserState &tab, WindowActions &app) { app.removeTabFromGroup(tab.id()); });
        }
    }

    rows << separator("separator.window");
    if (severalTabs && !pinned) {
        rows << acting("tab.move", tr("Move to New Window"), "macwindow.on.rectangle",
                       [tearOff](BrowserState &, WindowActions &) {
                           if (tearOff)
                               tearOff();
                       });
    }
    rows << acting("tab.reload", tr("Reload"), "arrow.clockwise", [](BrowserState &tab, WindowActions &) { tab.reload(); });

    if (!isVirtualPage(tab.currentURL())) {
        rows << separator("separator.location");
        if (FolderMenuRules::fileManagerActionsOn()) {
            rows << acting("tab.reveal", tr("Show in File Manager", "Tab menu: show the tab's folder in the desktop's file manager"),
                           "rectangle.portrait.and.arrow.right",
                           [](BrowserState &tab, WindowActions &) { FileManagerReveal::showItems({tab.currentURL()}); });
        }
        rows << acting("tab.copyPath", tr("Copy Path"), "doc.on.clipboard", [](BrowserState &tab, WindowActions &) {
            QGuiApplication::clipboard()->setText(FolderMenuRules::copyablePath(tab.currentURL()));
        });
    }

    QList<Row> closing;
    if (severalTabs && !pinned) {
        Row close = acting("tab.close", tr("Close Tab", "Command title: close the current tab"), "xmark",
                           [](BrowserState &tab, WindowActions &app) { app.closeTab(tab.id()); });
        auto &action = std::get<Action>(close.content);
        action.shortcut = shortcutText(CommandID::closeTab);
        action.role = Action::Role::destructive;
        closing << close;
    }
    const auto withShortcut = [](Row row, CommandID command) {
        std::get<Action>(row.content).shortcut = shortcutText(command);
        return row;
    };
    if (!app.closableTabsOtherThan(tab.id()).isEmpty()) {
        closing << withShortcut(acting("tab.closeOthers", tr("Close Other Tabs", "Command title: close every tab but the current one"),
                                       "rectangle.stack.badge.minus",
                                       [](BrowserState &tab, WindowActions &app) {
                                           // Worked out at the choice, not when the menu opened.
                                           app.closeTabs(app.closableTabsOtherThan(tab.id()), tab.id());
                                       }),
                                CommandID::closeOtherTabs);
    }
    if (!app.closableTabsRightOf(tab.id()).isEmpty()) {
        closing << withShortcut(acting("tab.closeToRight", tr("Close Tabs to the Right", "Command title: close the tabs after the current one"),
                                       "arrow.right.to.line",
                                       [](BrowserState &tab, WindowActions &app) {
                                           app.closeTabs(app.closableTabsRightOf(tab.id()), tab.id());
                                       }),
                                CommandID::closeTabsToRight);
    }
    if (std::ranges::any_of(tabs, [](const BrowserState *t) { return !t->isPinned(); })) {
        closing << withShortcut(acting("tab.closeAll", tr("Close All Tabs", "Command title: close every tab, leaving one fresh tab"),
                                       "xmark.rectangle", [](BrowserState &, WindowActions &app) { app.closeAllTabs(); }),
                                CommandID::closeAllTabs);
    }
    if (!closing.isEmpty())
        rows << separator("separator.close") << closing;
    return rows;
}

} // namespace wf::TabContextMenuView
