#pragma once

#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/MenuKeyboard.h"
#include "window/FileContextMenuRow.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

class QVariantAnimation;

namespace wf {

/// The surface of our custom menus and the panels shown like them: a rounded rectangle of the
/// theme's floating colour (under the system look, the flat menu material of the side in force)
/// with a 0.5 px border of the primary colour at 0.1; it repaints when the theme or the side
/// changes. GUI thread.
class MenuSurface : public FloatingSurface
{
    Q_OBJECT
public:
    explicit MenuSurface(qreal cornerRadius, QWidget *parent = nullptr);

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;
    qreal borderWidth() const override { return 0.5; }
};

/// The sizes of the menus' pieces, in device-independent pixels.
namespace MenuMetrics {
constexpr int kHorizontalPadding = 14;
constexpr int kIconColumn = 18;
constexpr int kIconGap = 12;
constexpr int kSymbolSize = 13;
constexpr int kShortcutGap = 8;
constexpr qreal kHoverInset = 6;
constexpr qreal kHoverRadius = 6;
constexpr int kTitlePixels = 13; ///< 12.5, rounded half up
constexpr int kShortcutPixels = 11;
/// How faint a row or button whose feature cannot act yet is drawn.
constexpr qreal kDisabledOpacity = 0.35;
} // namespace MenuMetrics

/// Keeps one row of the menus hovered: a row the pointer enters tells the last one it left it,
/// and a row the keyboard highlighted in the same menu. Qt's own enter and leave go astray
/// between nested popups (a flyout takes the pointer, then closes), so the rows also take a
/// move over them as an entering.
void noteMenuHover(QWidget *row, bool inside);
/// The keyboard moved the highlight to `row`: it counts as the hovered row from now on.
void noteMenuKeyboardHighlight(QWidget *row);
/// What the keys do to a row whose hover is `hovered`: highlighted, it is the hovered row (and
/// repaints); no longer, it is left as the pointer leaves it.
void highlightMenuRow(QWidget *row, bool &hovered, bool highlighted);
/// Sends `row` the entering a move over it means, unless it is hovered already.
void hoverOnMove(QWidget *row, bool hovered, QMouseEvent *event);

/// The frame of a row or button in screen coordinates, the anchor of the flyout it opens; none
/// while it is not laid out yet.
std::optional<QRect> flyoutAnchor(const QWidget *widget);
/// Opens the flyout `id` of `items` beside `from` (see SubmenuPanel::show()), unless no menu is
/// shown. `buildItems` runs only when that flyout is not on screen already.
void openFlyout(const QWidget *from, const std::function<QList<FileContextMenuRow::SubmenuItem>()> &buildItems,
                const QString &id, bool preferLeft);
/// Moves the flyout `id`, when it is the one shown, beside `from`'s new frame.
void followFlyout(const QWidget *from, const QString &id);
/// Opens the flyout as openFlyout() does, with the keyboard on its first row; false when no
/// flyout shows then.
bool openFlyoutFromKeyboard(const QWidget *from, const std::function<QList<FileContextMenuRow::SubmenuItem>()> &buildItems,
                            const QString &id, bool preferLeft);

/// An action row: an icon (the action's own image fitted in 18 × 18, else its symbol at 13 px
/// in an 18 px column), the title at 12.5 (semibold when highlighted) and the shortcut text at
/// 11 on the trailing edge; padding 14 and 6. Under the pointer it sits on a radius-6 fill of
/// the highlight colour inset 6 px, everything in the on-accent colour (the shortcut at 85 %);
/// otherwise a destructive row is red, any other has its title in the text colour and its
/// icon and shortcut in the secondary colour. A click runs the handler and nothing else. Its
/// object name is the action's id. The keyboard's highlight is the pointer's. GUI thread.
class ContextMenuRow : public QWidget, public MenuItemView
{
    Q_OBJECT
public:
    explicit ContextMenuRow(FileContextMenuRow::Action action, QWidget *parent = nullptr);

    const FileContextMenuRow::Action &action() const { return m_action; }
    bool isHovered() const { return m_hovered; }
    /// Runs the handler, as a click does.
    void trigger();

    QSize sizeHint() const override;
    /// The title's font: 12.5 px, semibold when the row is highlighted.
    QFont titleFont() const;

    QString menuItemText() const override { return m_action.title; }
    /// A choice's trailing text is its mark, no shortcut.
    QString menuItemShortcut() const override { return m_action.checked ? QString() : m_action.shortcut; }
    std::optional<bool> menuItemChecked() const override { return m_action.checked; }
    void setMenuHighlighted(bool highlighted) override;
    bool isMenuHighlighted() const override { return m_hovered; }
    void activateMenuItem() override { trigger(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    FileContextMenuRow::Action m_action;
    bool m_hovered = false;
};

/// A row that opens its flyout (SubmenuPanel) when the pointer enters it, with the items its
/// submenu builds then, and asks for the flyout's delayed hide when the pointer leaves, so
/// that the pointer can travel into the flyout. A click does nothing. The row's layout with
/// padding 14 and 7 and "chevron.right" at 9 px at the end; white while hovered. Its object
/// name is the submenu's id. The keyboard's highlight does not open the flyout: Right,
/// Return and Space do. GUI thread.
class ContextMenuSubmenuRow : public QWidget, public MenuItemView
{
    Q_OBJECT
public:
    explicit ContextMenuSubmenuRow(FileContextMenuRow::Submenu submenu, QWidget *parent = nullptr);

    const FileContextMenuRow::Submenu &submenu() const { return m_submenu; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;

    QString menuItemText() const override { return m_submenu.title; }
    bool opensSubmenu() const override { return true; }
    void setMenuHighlighted(bool highlighted) override;
    bool isMenuHighlighted() const override { return m_hovered; }
    void activateMenuItem() override { openSubmenu(); }
    bool openSubmenu() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    FileContextMenuRow::Submenu m_submenu;
    bool m_hovered = false;
};

/// One colour of a tags row: a 22 px circle of the tag colour in a 28 × 28 frame whose circle
/// takes the clicks; when active a white ring at 90 %, 1.3 px inside its edge, and a white
/// check mark with a soft black shadow. It grows to 1.12 under the pointer, eased out over
/// 0.1 s. Its object name is the colour's raw value; it carries the colour's name as its
/// tooltip. To the keyboard and assistive tools it is a checkable row named after its colour,
/// highlighted as under the pointer. GUI thread.
class TagDot : public QWidget, public MenuItemView
{
    Q_OBJECT
public:
    static constexpr int kFrame = 28;
    static constexpr int kDiameter = 22;

    TagDot(TagColor color, bool active, QWidget *parent = nullptr);

    TagColor color() const { return m_color; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    /// The drawn scale: 1, or 1.12 while hovered (once the easing has run).
    qreal scale() const { return m_scale; }
    /// Whether a point of the dot's parent falls in the circle that takes the clicks.
    bool hits(const QPointF &parentPoint) const;

    QString menuItemText() const override;
    std::optional<bool> menuItemChecked() const override { return m_active; }
    void setMenuHighlighted(bool highlighted) override;
    bool isMenuHighlighted() const override { return m_highlighted; }
    void activateMenuItem() override { Q_EMIT tapped(); }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void scaleTo(qreal target);

    TagColor m_color;
    bool m_active = false;
    bool m_highlighted = false;
    qreal m_scale = 1;
    QVariantAnimation *m_animation = nullptr;
};

/// A row of colour dots, spread over its width with equal gaps and none after the last; padding
/// 14 and 8, and above the dots, when `showHeader`, the "tag" symbol and "Tags". A tap flips the
/// dot at once, then calls the row's toggle once with its colour. Its object name is "tags".
/// GUI thread.
class ContextMenuTagsRow : public QWidget
{
    Q_OBJECT
public:
    ContextMenuTagsRow(FileContextMenuRow::TagsRow row, bool showHeader, QWidget *parent = nullptr);

    /// The circle of the row's `index`th colour, in the row's coordinates.
    QRectF dotRect(int index) const;
    QList<TagDot *> dots() const { return m_dots; }
    /// The colours shown active now.
    QList<TagColor> active() const { return m_row.active; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    /// A click between the dots' own areas, sent to the row, still finds its dot.
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutDots();
    int dotsTop() const;

    FileContextMenuRow::TagsRow m_row;
    bool m_showHeader = false;
    QList<TagDot *> m_dots;
};

/// The head of a file menu: the icon fitted in 36 × 36, 12 px before the title (13 semibold,
/// elided in the middle) and 2 px under it the subtitle (11, secondary colour); padding 14
/// left and right, 12 top and bottom. GUI thread.
class ContextMenuHeader : public QWidget
{
    Q_OBJECT
public:
    ContextMenuHeader(IconImage icon, QString title, QString subtitle, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QFont titleFont() const;
    QFont subtitleFont() const;
    /// As wide as the subtitle needs whole (the title is cut in the middle instead).
    QSize sizeHint() const override;
    /// The subtitle as drawn at the present width.
    QString shownSubtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal textWidth() const;

    IconImage m_icon;
    QString m_title;
    QString m_subtitle;
};

/// A hairline between sections: 0.5 px of the separator colour at 55 %, inset 8, in a 1 px
/// high widget. Its object name is `id`. GUI thread.
class MenuSeparator : public QWidget
{
    Q_OBJECT
public:
    explicit MenuSeparator(const QString &id, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// The view of one row of a menu.
QWidget *makeRowView(const FileContextMenuRow &row, bool tagsHeader, QWidget *parent);

/// The rows of a menu stacked in a menu surface of `width` and `cornerRadius`: spacing 1, 4 px
/// above and below, separators between them where the rows hold some (the tab menu's).
MenuSurface *makeMenuContent(const QList<FileContextMenuRow> &rows, int width, qreal cornerRadius,
                             QWidget *parent = nullptr);

} // namespace wf
