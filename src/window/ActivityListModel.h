#pragma once

#include "activity/ActivityRowItem.h"
#include "activity/ActivitySpan.h"
#include "window/ActivityPageModel.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>

#include <optional>

namespace wf {

/// The Activity page's list as one flat model: the In Progress group and its transfers, the
/// date sections with their foldable headers, their day groups and rows (an unfolded row
/// followed by its detail, an unfolded session by its steps, oldest first), the paging strips
/// of sections not read to their end, and on Needs Attention the problem cards and the
/// Resolved group. It is built anew from the page model whenever that changes. GUI thread.
class ActivityListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class ItemKind {
        inProgressHeader,
        transfer,
        sectionHeader,
        dayHeader,
        entry,
        session,
        step,
        detail,
        problem,
        resolvedHeader,
        resolved,
        pagingStrip,
    };

    /// One item of the list.
    struct Item {
        ItemKind kind = ItemKind::entry;
        QString title{};                       ///< headers: their text
        int count = 0;                         ///< headers: how many below; sections: their count
        int problems = 0;                      ///< section headers
        bool tight = false;                    ///< day headers: the first group of a foldable section
        bool open = false;                     ///< section headers: unfolded; rows: unfolded
        std::optional<ActivitySpan> span{};    ///< section headers, day groups, rows and strips: their section
        std::optional<ActivityRowItem> row{};  ///< rows, steps, details, cards and resolved entries
        std::optional<QUuid> transfer{};       ///< transfer rows

        friend bool operator==(const Item &, const Item &) = default;
    };

    enum Role { KindRole = Qt::UserRole + 1, RowIDRole, TightRole, OpenRole, CountRole };

    explicit ActivityListModel(ActivityPageModel *page, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    /// Loads the next page of the last open section that has not ended: the strip the view
    /// reaches when it scrolls to the end.
    void fetchMore(const QModelIndex &parent) override;

    const QList<Item> &items() const { return m_items; }
    /// Folds or unfolds a foldable section; unfolding one never read loads its first page.
    void toggleSection(const ActivitySpan &span);
    /// Folds or unfolds a row's detail or a session's steps.
    void toggleRow(qint64 rowID);

    /// Reads the page model again.
    void rebuild();

private:
    QPointer<ActivityPageModel> m_page;
    QList<Item> m_items;
};

} // namespace wf
