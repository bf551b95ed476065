#include "views/widgets/OverlayScrollerStyle.h"

#include "ui/widgets/ControlAccessibility.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace wf {

namespace {

class OverlayScrollerProxy final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QStyle *overlayScrollerStyle()
{
    static QPointer<OverlayScrollerProxy> style;
    if (!style) {
        style = new OverlayScrollerProxy;
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

void useOverlayScrollers(QAbstractScrollArea *area)
{
    // Only the bars: the scroll area asks its bars' style whether they lie over the content.
    area->verticalScrollBar()->setStyle(overlayScrollerStyle());
    area->horizontalScrollBar()->setStyle(overlayScrollerStyle());
    // Qt reads a scroll area as its viewport and the bars that show, and looks a part up
    // unchecked by the index a screen reader counted: a bar that faded out in between made it
    // read past its list. Read as a holder of all its parts, the count holds while bars come
    // and go. A list or a text view is read by its own items or text, not by its parts.
    if (qobject_cast<QScrollArea *>(area))
        setAccessibleRole(area, QAccessible::Client);
}

} // namespace wf
