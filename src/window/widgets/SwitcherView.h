#pragma once

#include "browser/WindowRegistry.h"

#include <QtWidgets/QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace wf {

class SwitcherList;
class SwitcherFooter;

/// The window and tab switcher's content ("Switch Window"): a search field, one row per tab of
/// every open browser window, narrowed by the field's text, and a footer of key hints and the
/// count. Up and Down move the highlight, Return or a click brings the row's tab forward and
/// Escape gives up; both ask the panel to close through dismissRequested().
///
/// The listed rows are worked out afresh from the registry for every key and every redraw, so
/// windows and tabs that come and go while it is open show up; the highlight keeps its index
/// and only a change of the query sets it back to the first row. GUI thread only.
class SwitcherView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kSize{600, 440};

    explicit SwitcherView(WindowRegistry &registry, QWidget *parent = nullptr);

    WindowRegistry &registry() const { return m_registry; }

    QString query() const { return m_query; }
    /// Types into the search field: the highlight goes back to the first row.
    void setQuery(const QString &query);
    int selectedIndex() const { return m_selectedIndex; }
    /// Moves the highlight and centres its row when one is listed there.
    void setSelectedIndex(int index);

    /// The registry's tabs that the query lists, in the registry's order.
    QList<TabBeacon> listedRows() const;
    /// What the list shows now (the rows of the last redraw).
    QList<TabBeacon> shownRows() const;
    /// Activates the highlighted row: that tab becomes its window's active tab and the window
    /// comes forward (restored when minimized); then the panel is asked to close. With no row
    /// at the highlight nothing happens and the panel stays open.
    void activateSelection();

    QLineEdit *searchField() const { return m_field; }
    /// The clear button, shown only while the field holds text.
    QAbstractButton *clearButton() const;
    /// The empty state's text, or empty while rows are listed.
    QString emptyText() const;
    /// The footer's count text.
    QString countText() const;

Q_SIGNALS:
    /// Escape, or an activation: the panel closes.
    void dismissRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void scheduleRefresh();
    bool handleKey(int key);

    WindowRegistry &m_registry;
    QString m_query;
    int m_selectedIndex = 0;
    bool m_refreshQueued = false;

    QLineEdit *m_field = nullptr;
    QAbstractButton *m_clear = nullptr;
    QStackedWidget *m_body = nullptr;
    SwitcherList *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyLabel = nullptr;
    SwitcherFooter *m_footer = nullptr;
};

} // namespace wf
