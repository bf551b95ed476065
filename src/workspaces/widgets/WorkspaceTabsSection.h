#pragma once

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class WorkspaceEditorSheet;
class WorkspaceEditorTabRow;

/// What a tab row of the workspace editor carries while dragged: the text
/// "wrenfold-workspace-tab:{index}" (all another program gets), and the list it came from, so
/// that a list takes only its own rows.
class WorkspaceTabDragData : public QMimeData
{
    Q_OBJECT
public:
    explicit WorkspaceTabDragData(QObject *list) : m_list(list) { }
    QObject *list() const { return m_list; }

private:
    QPointer<QObject> m_list;
};

/// "Tabs" of the workspace editor: the tabs of the first pane as rows, the home folder first,
/// each other one with its remove button, menu, Alt+arrows and drag to reorder; "Add Folder…";
/// and a dashed box with the same button while there is no tab. From 8 tabs on the list is at
/// most 258 high and scrolls. GUI thread.
class WorkspaceTabsSection : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kScrollingFrom = 8;
    static constexpr int kMaximumListHeight = 258;

    explicit WorkspaceTabsSection(WorkspaceEditorSheet *sheet);

    QList<WorkspaceEditorTabRow *> rows() const { return m_rows; }
    QScrollArea *list() const { return m_scroll; }
    QWidget *emptyBox() const { return m_empty; }
    QAbstractButton *addButton() const { return m_add; }
    QString detailText() const;

    /// A drop of `data` on the row at `index`: taken only from this list's own rows.
    bool drop(qsizetype index, const QMimeData *data);
    /// Whether a drag of `data` may show the bar over the row at `index`.
    bool accepts(qsizetype index, const QMimeData *data) const;
    WorkspaceEditorSheet *sheet() const { return m_sheet; }

private:
    void refresh();

    QPointer<WorkspaceEditorSheet> m_sheet;
    QWidget *m_titleHolder;
    QVBoxLayout *m_column;
    QScrollArea *m_scroll;
    QWidget *m_listWell;
    QWidget *m_rowsHolder;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_empty;
    QAbstractButton *m_add;
    QAbstractButton *m_emptyAdd;
    QList<WorkspaceEditorTabRow *> m_rows;
    QList<QUrl> m_shownTabs;
    QString m_shownDetail;
};

} // namespace wf
