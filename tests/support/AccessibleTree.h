#pragma once

// What assistive tools read of the app, through Qt's accessibility interfaces (the tree the
// AT-SPI bridge walks): the popups the application lists, each node as one line of text, and
// searches by role and name. Works offscreen: the interfaces answer without a bridge.

#include <QtCore/QMetaEnum>
#include <QtCore/QStringList>
#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>

#include <functional>

namespace wf::test {

/// A role's name as Qt spells it: "MenuItem", "PopupMenu", "ListItem".
inline QString accessibleRoleName(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

/// One node as one line: its role and name, then what of its state a person hears ("disabled",
/// "checked" or "unchecked", "submenu", "focused") and its shortcut in brackets. For example
/// "MenuItem Get Info [Ctrl+I]" or "ListItem tmp checked focused".
inline QString describeAccessible(QAccessibleInterface *node)
{
    if (!node || !node->isValid())
        return QStringLiteral("(none)");
    QString line = accessibleRoleName(node->role()) + u' ' + node->text(QAccessible::Name);
    const QAccessible::State state = node->state();
    if (state.disabled)
        line += QStringLiteral(" disabled");
    if (state.checkable || state.checked)
        line += state.checked ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
    if (state.hasPopup)
        line += QStringLiteral(" submenu");
    if (state.focused)
        line += QStringLiteral(" focused");
    if (const QString accelerator = node->text(QAccessible::Accelerator); !accelerator.isEmpty())
        line += QStringLiteral(" [") + accelerator + u']';
    return line;
}

/// The children of `node`, described, in order.
inline QStringList describeChildren(QAccessibleInterface *node)
{
    QStringList rows;
    for (int i = 0; node && i < node->childCount(); ++i)
        rows << describeAccessible(node->child(i));
    return rows;
}

/// The application's children that are popups on screen, as the tree lists them.
inline QList<QAccessibleInterface *> accessiblePopups()
{
    QList<QAccessibleInterface *> popups;
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; application && i < application->childCount(); ++i) {
        QAccessibleInterface *child = application->child(i);
        auto *window = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
        if (window && window->windowType() == Qt::Popup)
            popups << child;
    }
    return popups;
}

/// The first node below `root` (depth first, `root` too) for which `matches` holds.
inline QAccessibleInterface *findAccessible(QAccessibleInterface *root, const std::function<bool(QAccessibleInterface *)> &matches,
                                            int depth = 0)
{
    if (!root || depth > 40)
        return nullptr;
    if (matches(root))
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *found = findAccessible(root->child(i), matches, depth + 1))
            return found;
    }
    return nullptr;
}

/// The first node below `root` with `role` and `name`.
inline QAccessibleInterface *findAccessible(QAccessibleInterface *root, QAccessible::Role role, const QString &name)
{
    return findAccessible(root, [&](QAccessibleInterface *node) { return node->role() == role && node->text(QAccessible::Name) == name; });
}

/// Every node below `root` (depth first, `root` too) in one of `roles`, described, in the order
/// a reader walking the tree meets them.
inline QStringList describeAll(QAccessibleInterface *root, const QList<QAccessible::Role> &roles, int depth = 0)
{
    QStringList found;
    if (!root || depth > 40)
        return found;
    if (roles.contains(root->role()))
        found << describeAccessible(root);
    for (int i = 0; i < root->childCount(); ++i)
        found << describeAll(root->child(i), roles, depth + 1);
    return found;
}

/// Whether `rows` holds each of `wanted`, in that order, with others between; names the first
/// one missing otherwise.
inline QString missingInOrder(const QStringList &rows, const QStringList &wanted)
{
    qsizetype at = 0;
    for (const QString &row : wanted) {
        const qsizetype found = rows.indexOf(row, at);
        if (found < 0)
            return row;
        at = found + 1;
    }
    return {};
}

} // namespace wf::test
