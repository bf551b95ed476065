#pragma once

#include "platform/CancelToken.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <optional>

class QListView;

namespace wf {

/// Called with the subfolder a person picked.
using SubfolderAction = std::function<void(const QUrl &)>;

/// The small chevron between two chips of the address bar: a click (or Space, once Tab reached
/// it) lists the subfolders of the folder on its left in the shared menu panel, the one on its
/// right checked, and a pick moves the pane there; Escape in the menu gives it the focus back.
/// Carries the chevron role of the crumb row. GUI thread.
class ChevronDropdown : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 22;

    /// `parent` is the folder listed, `currentSibling` the subfolder on the current path,
    /// `onSelect` what a pick does (the address bar passes BreadcrumbModel::navigate).
    ChevronDropdown(QUrl parent, std::optional<QUrl> currentSibling, SubfolderAction onSelect,
                    QWidget *parentWidget = nullptr);

    const QUrl &folder() const { return m_parent; }
    const std::optional<QUrl> &currentSibling() const { return m_currentSibling; }
    bool isHovered() const { return m_hovered; }

    /// The button's action: reads the pointer's screen position now (under the chevron when
    /// the keyboard pressed it) and presents the menu there on the next turn of the event loop.
    void open();
    /// Shows a fresh menu at a screen point in the shared panel; its list takes the keyboard
    /// once it is there. Each call lists the folder afresh.
    void present(const QPoint &globalPoint);
    /// What the menu's rows do: dismiss the shared panel first, then `onSelect`.
    static SubfolderAction dismissAndSelect(SubfolderAction onSelect);

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QUrl m_parent;
    std::optional<QUrl> m_currentSibling;
    SubfolderAction m_onSelect;
    bool m_hovered = false;
};

/// The subfolder menu: "Loading…" with a spinner until the listing arrives, then the rows (a
/// list view with ChevronDropdownRow as its delegate, so that a folder of a hundred thousand
/// subfolders costs no widget per row), or "No subfolders". 260 px wide on a menu surface of
/// radius 14. The list is read by assistive tools as "Subfolders of {folder}", its rows as
/// list items, the current one checked; it takes the keyboard as it comes, starting from the
/// current row. The listing runs on the user-initiated pool as soon as the content is made; a
/// result that arrives after the content was hidden (its panel closed) or destroyed writes
/// nothing. GUI thread.
class ChevronDropdownContent : public MenuSurface
{
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kRowPitch = 30;      ///< a row's height in the list's own height rule
    static constexpr int kMaxListHeight = 316;
    static constexpr int kRowsWithoutScrollBar = 10;

    ChevronDropdownContent(QUrl parent, std::optional<QUrl> currentSibling, SubfolderAction onSelect,
                           QWidget *parentWidget = nullptr);
    ~ChevronDropdownContent() override;

    /// The subfolders of a folder, one level: hidden (dot) entries and everything but folders
    /// left out, symbolic links never followed (a link to a folder is not one), sorted by the
    /// app's collation ("2" before "10", case not deciding). An unreadable or vanished folder
    /// gives an empty list; it never fails outward. Blocks on the disk: call off the GUI thread.
    static QList<QUrl> loadSubfolders(const QUrl &parent);
    /// Replaces the listing for tests (a listing that waits); none puts the real one back.
    static void setListingForTesting(std::function<QList<QUrl>(const QUrl &)> listing);

    bool isLoading() const { return m_loading; }
    const QList<QUrl> &siblings() const { return m_siblings; }
    /// The rows' view, once the listing gave some; none before and for an empty folder.
    QListView *listView() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startListing();
    void showListing(const QList<QUrl> &siblings);
    void replaceBody(QWidget *body);

    QUrl m_parent;
    std::optional<QUrl> m_currentSibling;
    SubfolderAction m_onSelect;
    bool m_loading = true;
    QList<QUrl> m_siblings;
    QWidget *m_body = nullptr;
    QListView *m_list = nullptr;
    platform::CancelToken m_token;
};

/// Draws one row of the subfolder menu: a checkmark on the current row only, "folder.fill" and
/// the name, middle-truncated and semibold when current. The highlighted row (the list's
/// current index, which the pointer and the keys move) and the current row are white on an
/// accent fill of radius 7; others show an accent folder and a name in the text colour.
/// At least 28 px high with 1 px below, padded 8 px at the sides. GUI thread.
class ChevronDropdownRow : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 28;
    static constexpr int kSpacing = 1;
    /// The item data role that says whether a row is the current one.
    static constexpr int kIsCurrentRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace wf
