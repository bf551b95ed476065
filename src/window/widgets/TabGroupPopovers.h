#pragma once

#include "app/AppState.h"
#include "model/TagColor.h"
#include "window/TabGroup.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace wf {

class BrowserState;

/// A group's name field over a row of seven colour swatches, shared by both group popovers.
/// The field's outline shows the chosen colour; Return submits. When shown, the field takes
/// focus with its whole text selected, so typing replaces a suggested name. GUI thread.
class TabGroupFields : public QWidget
{
    Q_OBJECT
public:
    using TagColor = wf::TagColor;

    TabGroupFields(const QString &name, TagColor color, QWidget *parent = nullptr);

    QString name() const;
    TagColor color() const { return m_color; }
    void setColor(TagColor color);
    QLineEdit *nameField() const { return m_field; }
    /// The swatch of a colour (its object name is "tabs.group.color.<raw value>").
    QAbstractButton *swatch(TagColor color) const;

Q_SIGNALS:
    void nameChanged(const QString &name);
    void colorChanged(TagColor color);
    void submitted();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_field = nullptr;
    QWidget *m_fieldFrame = nullptr;
    QList<QAbstractButton *> m_swatches;
    TagColor m_color;
};

/// A row of the edit popover: a title over the whole width, red when destructive, with an 8%
/// highlight under the pointer. GUI thread.
class TabGroupMenuRow : public QAbstractButton
{
    Q_OBJECT
public:
    TabGroupMenuRow(const QString &title, bool destructive, QWidget *parent = nullptr);

    bool isDestructive() const { return m_destructive; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_destructive;
    bool m_hovered = false;
};

/// The popover a tab's pill shows to make a new group from the tab: "New Group", the fields
/// (the parent folder's name and the first unused colour), Cancel and Create. Create (or
/// Return) makes the group and closes; Cancel (or Escape) closes. GUI thread.
class TabGroupNewPopover : public QWidget
{
    Q_OBJECT
public:
    TabGroupNewPopover(AppState &app, BrowserState &tab, QWidget *parent = nullptr);

    TabGroupFields *fields() const { return m_fields; }
    void create();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<AppState> m_app;
    QUuid m_tabID;
    TabGroupFields *m_fields = nullptr;
};

/// The popover a group's chip shows: Edit “name”, the fields (each change applied to the group
/// at once, in every window), then Collapse or Expand Group, Ungroup and the red Close Group
/// with this window's count. Its titles follow the stored group. GUI thread.
class TabGroupEditPopover : public QWidget
{
    Q_OBJECT
public:
    TabGroupEditPopover(AppState &app, const TabGroup &group, QWidget *parent = nullptr);

    TabGroupFields *fields() const { return m_fields; }
    QString title() const;
    TabGroupMenuRow *row(const char *objectName) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void apply();
    /// Closes the popover, then runs `act` on the window if it still exists.
    void act(const std::function<void(AppState &, const QUuid &)> &act);

    QPointer<AppState> m_app;
    TabGroup m_group;
    TabGroupFields *m_fields = nullptr;
    QLabel *m_title = nullptr;
    TabGroupMenuRow *m_collapse = nullptr;
    TabGroupMenuRow *m_close = nullptr;
};

/// Keeps a tab-group popover open under its anchor while the window's editor names `target`,
/// and closes it when the editor names something else. A popover the platform closes (a click
/// outside, Escape) clears the editor only while it still names `target`, so an editor opened
/// meanwhile for another group or tab stays open. The popover is a window of its own; it goes
/// with the binding. GUI thread.
class TabGroupPopoverBinding : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *()>;

    TabGroupPopoverBinding(AppState &app, AppState::TabGroupEditorTarget target, QWidget &anchor, Factory make);
    ~TabGroupPopoverBinding() override;

    QWidget *popover() const { return m_popover; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void closed();

    QPointer<AppState> m_app;
    AppState::TabGroupEditorTarget m_target;
    QWidget &m_anchor;
    Factory m_make;
    QPointer<QWidget> m_popover;
};

} // namespace wf
