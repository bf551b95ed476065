#pragma once

#include "workspaces/WorkspaceOutline.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class WorkspaceManagerSheet;
class WorkspaceTabRow;
class WorkspaceText;

/// "Tabs" of the workspace manager's detail: the workspace's folders pane by pane with their
/// problems, three (or two) rows a pane while a list of 11 tabs or more is folded, "Show All {n}
/// Tabs" / "Show Fewer", and a filter from 21 tabs on while it is shown whole. A whole list of 11
/// tabs or more scrolls within 258 px of its own. GUI thread.
class WorkspaceManagerTabList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFoldedFrom = 11;
    static constexpr int kFilterFrom = 21;
    static constexpr int kCappedHeight = 258;

    WorkspaceManagerTabList(WorkspaceManagerSheet *manager, const QString &workspaceID, QWidget *parent = nullptr);

    void refresh();

    QAbstractButton *showAllButton() const { return m_showAll; }
    QLineEdit *filterField() const { return m_filter; }
    QWidget *filterCapsule() const { return m_filterCapsule; }
    QScrollArea *paneScroll() const { return m_scroll; }
    /// Every row shown, pane by pane.
    QList<WorkspaceTabRow *> rows() const;
    /// The "{n} more in this pane" texts shown.
    QStringList moreTexts() const;
    /// How many pane blocks are shown (a pane whose folders all fail the filter has none).
    int blockCount() const { return m_blocks; }
    QStringList headerDetails() const;

private:
    QPointer<WorkspaceManagerSheet> m_manager;
    QString m_id;
    QWidget *m_titleHolder;
    QAbstractButton *m_showAll;
    QWidget *m_filterCapsule;
    QLineEdit *m_filter;
    QScrollArea *m_scroll;
    QWidget *m_panes;
    QVBoxLayout *m_panesLayout;
    int m_blocks = 0;
    QString m_key;
};

} // namespace wf
