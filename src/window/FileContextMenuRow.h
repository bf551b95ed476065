#pragma once

#include "settings/CommandID.h"
#include "model/TagColorTitle.h"
#include "model/icons/IconImage.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <functional>
#include <optional>
#include <variant>

namespace wf {

class WindowActions;
enum class Offer;

/// One row of a custom context menu (the file menu's Row), as the panel's row widgets draw it.
/// Plain records; the handlers run on the GUI thread. The file menu's sections hold no
/// separators (its views draw the lines between sections); the tab menu's rows use them.
struct FileContextMenuRow {
    using TagColor = wf::TagColor;

    /// A row that acts when chosen.
    struct Action {
        enum class Role { standard, destructive };
        QString id;
        QString title;
        QString symbol;     ///< a symbol name (platform::SymbolNames)
        IconImage customIcon; ///< drawn instead of the symbol when not null (an application's icon)
        QString shortcut;   ///< shown at the trailing edge; may be empty
        bool highlight = false;
        Role role = Role::standard;
        /// False for a row whose feature cannot act yet: drawn faint, never chosen.
        bool enabled = true;
        /// Whether the row stands for a choice in force (a check mark or an arrow drawn as its
        /// shortcut or icon): read out as checked or not, its trailing text then a mark and no
        /// shortcut. None for a row that is no such choice.
        std::optional<bool> checked;
        std::function<void()> handler;

        /// A plain row: no icon of its own, shortcut or highlight, standard role.
        static Action make(QString id, QString title, QString symbol, std::function<void()> handler)
        {
            Action action;
            action.id = std::move(id);
            action.title = std::move(title);
            action.symbol = std::move(symbol);
            action.handler = std::move(handler);
            return action;
        }
        /// `action` as the row of `command` in the window `window`: the command's shortcut in
        /// force at its trailing edge, greyed while the command waits for a feature
        /// (missingFeature()), as the menu bar shows it.
        static Action forCommand(Action action, CommandID command, const WindowActions *window);
        /// `action` greyed while `offer` waits for its feature.
        static Action forOffer(Action action, Offer offer);
    };
    /// A thin line between sections.
    struct Separator {
        QString id;
    };
    using SubmenuItem = std::variant<Action, Separator>;
    /// A row that opens a flyout beside it, whose items are built when it opens.
    struct Submenu {
        QString id;
        QString title;
        QString symbol;
        std::function<QList<SubmenuItem>()> buildItems;
        /// False for a submenu whose feature cannot act yet: drawn faint, never opened.
        bool enabled = true;
    };
    /// A row of colour dots; the active ones are ringed. Choosing a dot calls `toggle`.
    struct TagsRow {
        QList<TagColor> colors;
        QList<TagColor> active;
        std::function<void(TagColor)> toggle;
    };

    std::variant<Action, Separator, Submenu, TagsRow> content;

    /// The row's id; "tags" for a tags row.
    QString id() const;
};

} // namespace wf
