#pragma once

#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What the toolbar's back and forward buttons offer: the locations of their history menus,
/// the entries' titles and the buttons' tooltips. Pure but for the root's title, which reads
/// the mount table.
class HistoryMenuEntries
{
    Q_DECLARE_TR_FUNCTIONS(ToolbarHistoryButton)
public:
    static constexpr int kLimit = 15;

    /// The stack (newest last) from its newest entry, each URL once, at most kLimit.
    static QList<QUrl> entries(const QList<QUrl> &stack);
    /// An entry's title: the root file system's label for "/" (as the address bar names it),
    /// a server's host for its root, else the last path component.
    static QString title(const QUrl &url);
    /// "Back (Ctrl+[) · Right-click for history" or the forward one, with the binding's text;
    /// the parentheses stay empty when the command has none.
    static QString toolTip(bool back, const std::optional<KeyboardShortcutBinding> &binding);
};

} // namespace wf
