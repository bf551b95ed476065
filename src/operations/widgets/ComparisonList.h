#pragma once

#include "browser/DisplayedListing.h"
#include "operations/FolderComparison.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QIcon>
#include <QtWidgets/QListView>

namespace wf {

/// Which of the two compared panes a list shows.
enum class ComparisonSide { left, right };

/// The rows of one side of a folder comparison: what its pane displays, in that order, each
/// with its status in the comparison. Icons are the cached ones, else the type's while the
/// item's own is made off the GUI thread. GUI thread.
class ComparisonListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ComparisonListModel(QObject *parent = nullptr);

    /// Shows `items` marked by `result`: a new listing resets the rows, a new result over the
    /// same listing only repaints them, and nothing new does nothing.
    void setContent(const DisplayedListing &items, const FolderComparison::Result &result);

    const DisplayedListing &items() const { return m_items; }
    const FolderComparison::Result &result() const { return m_result; }
    const FileItem &item(int row) const { return m_items.at(row); }
    ComparisonStatus status(int row) const;
    /// The item's icon as drawn now; asks for its own icon the first time.
    QIcon icon(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    /// The name as the display text.
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void iconArrived();

    DisplayedListing m_items;
    FolderComparison::Result m_result;
    mutable QHash<QUrl, QIcon> m_icons;
    mutable QSet<QUrl> m_loading;
    bool m_repaintQueued = false;
};

/// One side's list: rows of a fixed height, not selectable, scrolling on its own, with the row
/// under the pointer tracked for the delegate's hover tint and copy chip. GUI thread.
class ComparisonListView : public QListView
{
    Q_OBJECT
public:
    ComparisonListView(ComparisonSide side, QWidget *parent = nullptr);

    ComparisonSide side() const { return m_side; }
    ComparisonListModel *comparisonModel() const { return m_model; }
    /// The row under the pointer, or -1.
    int hoveredRow() const { return m_hoveredRow; }
    /// The rows at least partly inside the viewport, top to bottom.
    QList<int> visibleRows() const;

Q_SIGNALS:
    /// The copy chip of the row showing `url` was clicked.
    void copyAcrossRequested(const QUrl &url);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void setHoveredRow(int row);
    bool isOnChip(const QPoint &point) const;

    ComparisonSide m_side;
    ComparisonListModel *m_model;
    int m_hoveredRow = -1;
};

} // namespace wf
