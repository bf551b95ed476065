#pragma once

#include "ui/widgets/FloatingSurface.h"
#include "window/FileContextMenuRow.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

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

/// An action row: icon, title and shortcut text, highlighted under the pointer; a click runs
/// the action's handler. Its object name is the action's id. GUI thread.
class ContextMenuRow : public QWidget
{
    Q_OBJECT
public:
    explicit ContextMenuRow(FileContextMenuRow::Action action, QWidget *parent = nullptr);

    const FileContextMenuRow::Action &action() const { return m_action; }
    bool isHovered() const { return m_hovered; }
    /// Runs the handler, as a click does.
    void trigger();

    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    FileContextMenuRow::Action m_action;
    bool m_hovered = false;
};

/// A row that opens its flyout beside it, on hover or click, with the items its submenu
/// builds at that moment. Its object name is the submenu's id. GUI thread.
class ContextMenuSubmenuRow : public QWidget
{
    Q_OBJECT
public:
    explicit ContextMenuSubmenuRow(FileContextMenuRow::Submenu submenu, QWidget *parent = nullptr);
    ~ContextMenuSubmenuRow() override;

    /// Opens the flyout (again); it is a popup of its own beside the row, kept on screen.
    void openFlyout();
    void closeFlyout();
    /// The open flyout, if any.
    QWidget *flyout() const { return m_flyout; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void hovered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    FileContextMenuRow::Submenu m_submenu;
    bool m_hovered = false;
    QPointer<QWidget> m_flyout;
};

/// A row of colour dots, each ringed when active; a click on a dot calls the row's toggle with
/// its colour. The dots carry the colours' names as tooltips. GUI thread.
class ContextMenuTagsRow : public QWidget
{
    Q_OBJECT
public:
    ContextMenuTagsRow(FileContextMenuRow::TagsRow row, bool showHeader, QWidget *parent = nullptr);

    /// The dot of the row's `index`th colour.
    QRectF dotRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    int dotAt(const QPointF &point) const;
    qreal dotsTop() const;

    FileContextMenuRow::TagsRow m_row;
    bool m_showHeader = false;
    int m_hoveredDot = -1;
};

/// The rows of a menu stacked in a menu surface of `width` and `cornerRadius`: spacing 1, 4 px
/// above and below, separators 0.5 px in the separator colour at 0.55 inset by 8. The
/// submenu rows close each other's flyouts as the pointer moves between rows.
MenuSurface *makeMenuContent(const QList<FileContextMenuRow> &rows, int width, qreal cornerRadius,
                             QWidget *parent = nullptr);

} // namespace wf
