#pragma once

#include "model/FileItem.h"
#include "model/icons/IconImage.h"
#include "sidebar/StartPageRules.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QListView;
class QStackedLayout;

namespace wf {

class RecentListModel;

/// The start page's Recent section: the recently used items in date groups (recentDateGroups()
/// against the section's clock) on a rounded list, or, with no items, "Loading recent items…"
/// beside a spinner while a refresh runs and "No recent items yet" otherwise. A click selects
/// an item, a double click opens it and a right click asks for its menu, all through the
/// actions. The list is a QListView over header and item rows, so only the rows on screen are
/// drawn and have their icons asked for (fileIcon(); an answer for a row that scrolled away is
/// dropped). GUI thread.
class ActivitySection : public QWidget
{
    Q_OBJECT
public:
    enum class Display { loading, empty, list };

    static constexpr int kMinimumStateHeight = 80;
    static constexpr double kListRadius = 10;

    /// One row of the list as drawn: a group header (its title upper-cased) or an item with
    /// or without the divider under it.
    struct Row {
        bool header = false;
        QString text; ///< the header's title as drawn, or the item's name
        QUrl url;     ///< an item's URL
        bool divider = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit ActivitySection(StartItemActions actions, QWidget *parent = nullptr);
    ~ActivitySection() override;

    /// Shows `items`; `isLoading` counts only while there are none.
    void setItems(const QList<FileItem> &items, bool isLoading);
    Display display() const { return m_display; }
    QList<Row> rows() const;
    QListView *list() const { return m_list; }
    /// Repaints the rows after the selection changed.
    void refreshSelection();
    /// The row the pointer is over, or -1.
    int hoveredRow() const { return m_hoveredRow; }
    /// The icons that arrived for rows on screen, by item URL.
    const QHash<QUrl, IconImage> &icons() const { return m_icons; }

    /// The clock the groups and the date texts are read against; an empty function goes back
    /// to the current local time.
    static void setClockForTesting(std::function<QDateTime()> now);
    static QDateTime now();

    QSize sizeHint() const override;

Q_SIGNALS:
    /// An icon arrived for a row on screen.
    void iconArrived(const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class RecentRowDelegate;
    friend class RecentListView;

    /// The icon of an item row being drawn: the known one, else none and a lookup started.
    std::optional<IconImage> iconFor(const QUrl &url);
    bool isSelected(const QUrl &url) const;
    void setHoveredRow(int row);

    StartItemActions m_actions;
    Display m_display = Display::empty;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QLabel *m_empty;
    QListView *m_list;
    RecentListModel *m_model;
    QHash<QUrl, IconImage> m_icons;
    QSet<QUrl> m_asked;
    int m_hoveredRow = -1;
};

} // namespace wf
