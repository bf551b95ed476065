#pragma once

// Whether a screen reader can name every control a person reaches with Tab on a page.

#include <QtGui/QAccessible>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace wf::test {

/// Walks the window's focus chain and fails, naming the widget, for each visible, enabled
/// widget inside `page` that Tab reaches but whose accessible interface has no name. Answers
/// how many it reached.
inline int expectEveryControlNamed(QWidget *page)
{
    if (!page) {
        ADD_FAILURE() << "no page";
        return 0;
    }
    QWidget *window = page->window();
    int reached = 0;
    QWidget *widget = window;
    do {
        widget = widget->nextInFocusChain();
        if (!page->isAncestorOf(widget) && widget != page)
            continue;
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(window) || !widget->isEnabled())
            continue;
        if (widget->focusProxy())
            continue; // Tab lands on the proxy, which the walk meets on its own
        ++reached;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
        const QString name = node ? node->text(QAccessible::Name) : QString();
        EXPECT_FALSE(name.trimmed().isEmpty())
            << widget->metaObject()->className() << " \"" << widget->objectName().toStdString()
            << "\" is reached by Tab but has no accessible name";
    } while (widget != window);
    return reached;
}

} // namespace wf::test
