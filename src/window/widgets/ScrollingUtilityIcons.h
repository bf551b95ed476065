#pragma once

#include "window/ToolbarItemID.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QHBoxLayout;
class QPropertyAnimation;
class QScrollArea;

namespace wf {

class AppState;
class BrowserState;
class ToolbarUtilityIcon;

/// The toolbar's item buttons within a width: a plain row, 4 px apart, when they fit; else a
/// back chevron, a scroll area max(maximum − 56, 0) wide without scroll bars and a forward
/// chevron, which move an anchor item by three and scroll it to the leading edge (0.22 s,
/// ease-out). Scrolling by hand leaves the anchor. Items this system does not offer take no
/// button. Each button carries the item's title as accessible name. GUI thread.
class ScrollingUtilityIcons : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kItemWidth = 36;
    static constexpr int kSpacing = 4;
    static constexpr int kChevronRoom = 56;
    static constexpr int kScrollMilliseconds = 220;

    ScrollingUtilityIcons(const QList<ToolbarItemID> &items, double maxWidth, BrowserState *state, AppState *app,
                          QWidget *parent = nullptr);

    QList<ToolbarItemID> items() const { return m_items; }
    QList<ToolbarUtilityIcon *> icons() const { return m_icons; }
    double maxWidth() const { return m_maxWidth; }
    /// A new maximum: the strip changes form when the row stops or starts fitting.
    void setMaxWidth(double maxWidth);

    /// Whether the chevrons and the scroll area show.
    bool isScrolling() const { return m_scrolling; }
    int scrollAnchor() const { return m_anchor; }
    QAbstractButton *backChevron() const { return m_back; }
    QAbstractButton *forwardChevron() const { return m_forward; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QPropertyAnimation *scrollAnimation() const { return m_animation; }
    /// Makes item `index` the anchor and scrolls it to the leading edge; nothing when it is the
    /// anchor already or no item's index.
    void scrollTo(int index);

    /// The width the row of n items needs.
    static double neededWidth(int n) { return n > 0 ? kItemWidth * n + kSpacing * (n - 1) : 0; }

private:
    void applyForm();
    void refreshChevrons();

    QList<ToolbarItemID> m_items;
    double m_maxWidth;
    int m_anchor = 0;
    bool m_scrolling = false;
    QList<ToolbarUtilityIcon *> m_icons;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QAbstractButton *m_back = nullptr;
    QAbstractButton *m_forward = nullptr;
    QPropertyAnimation *m_animation = nullptr;
};

} // namespace wf
