#pragma once

#include "sidebar/SidebarSectionDrop.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace wf {

class AppState;

/// A section's header: its title, semibold in the secondary colour, and a chevron that shows
/// while the pointer is over it (right when collapsed, down when open). A click folds the
/// section; dragging it moves the whole section (the payload is the id as plain text).
class SidebarSectionHeader : public QAbstractButton
{
    Q_OBJECT
public:
    SidebarSectionHeader(QString id, const QString &title, QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    /// 0 to 1: how much of the chevron shows.
    double chevronOpacity() const { return m_chevronOpacity; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void updateAccessibleName();
    void fadeChevron(bool in);

    QString m_id;
    bool m_collapsed = false;
    double m_chevronOpacity = 0;
    QVariantAnimation *m_fade;
    QPoint m_pressPosition;
};

/// One section of the sidebar column: its header (none for an empty title), its content, the
/// 14 px gap below, the drop line a section drag shows on it, and, in Favorites, the ring of a
/// file drag. The collapsed state is the window's (AppState::collapsedSidebarSections()); the
/// content fades in and out over 0.16 s. The section knows nothing of its rows: its content is
/// made with the proxy through which rows forward section drags. GUI thread only.
class CollapsibleSidebarSection : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 14;
    static constexpr int kAnimationMs = 160;
    using ReorderDrop = std::function<void(const QString &id, bool after)>;
    using Content = std::function<QWidget *(const std::optional<SectionDropProxy> &)>;

    /// Without `onReorderDrop` the section takes no section drops and hands no proxy.
    CollapsibleSidebarSection(AppState &app, QString id, QString title, bool pinsFiles, ReorderDrop onReorderDrop,
                              const Content &content, QWidget *parent = nullptr);

    const QString &id() const { return m_id; }
    bool isCollapsed() const;
    void toggle();
    SidebarSectionHeader *header() const { return m_header; }
    QWidget *content() const { return m_content; }
    bool isPinTargeted() const { return m_pinTargeted; }
    /// Whether the content is showing (also while it fades).
    bool showsContent() const;

    /// The proxy handed to the content: the section drop rule on this section.
    std::optional<SectionDropProxy> dropProxy();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    SectionReorderDrop reorderDrop();
    void applyCollapsed(bool animated);

    AppState &m_app;
    QString m_id;
    QString m_title;
    bool m_pinsFiles;
    ReorderDrop m_onReorderDrop;
    SidebarSectionHeader *m_header = nullptr;
    QWidget *m_content = nullptr;
    QPointer<QGraphicsOpacityEffect> m_opacity;
    QVariantAnimation *m_collapse = nullptr;
    QWidget *m_overlay = nullptr;
    bool m_pinTargeted = false;
    bool m_shownCollapsed = false;
};

} // namespace wf
