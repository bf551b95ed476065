#pragma once

#include "settings/SettingsSection.h"

#include <QtCore/QMargins>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

class QLineEdit;
class QListView;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class BrandCard;
class SettingsSidebarModel;

/// The settings window: on the left a sidebar card with the search field, the list of the
/// sections whose pages exist and the brand card; on the right the selected section's page in
/// a scrolling column at most 620 px wide, centred. Only the selected page exists: choosing
/// another section builds its page afresh and drops the old one. A request left in the
/// settings router is served when the window is shown and whenever it changes. There is no
/// Save, Apply or Cancel: every page writes its settings at once.
///
/// It opens at 820 × 660 where the screen has room, made smaller to fit the available area of
/// the screen it appears on, frame included, and centred there. Its minimum is what the sidebar
/// and one column of the page's rows need, never taller than 60 % of that area: the page
/// scrolls, so even at large font sizes every row is reachable.
///
/// Keyboard: Tab goes from the search field to the list, the brand card and the page; Up and
/// Down in the list change the page; Ctrl+F reaches the search field, Down there the list,
/// Escape empties it; Ctrl+W closes the window. GUI thread only.
class SettingsRoot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 660;
    static constexpr int kSidebarWidth = 224;
    static constexpr int kNarrowSidebarWidth = 176;
    static constexpr int kColumnWidth = 620;
    /// The share of the screen's available height the minimum may take at most.
    static constexpr double kMaximumMinimumHeightShare = 0.6;

    explicit SettingsRoot(QWidget *parent = nullptr);

    /// The section whose page is shown.
    SettingsSection selection() const { return m_selection; }
    /// Shows the page of `section` (About too: the brand card stands for it).
    void setSelection(SettingsSection section);
    QString searchQuery() const;
    void setSearchQuery(const QString &query);

    /// The sections the list shows now: those that exist, filtered by the search.
    QList<SettingsSection> shownSections() const;
    QWidget *page() const { return m_page; }
    QLineEdit *searchField() const { return m_search; }
    QListView *sectionList() const { return m_list; }
    BrandCard *brandCard() const { return m_brand; }
    /// The column that holds the page (at most 620 px wide, centred in the pane).
    QWidget *pageColumn() const { return m_column; }
    /// The scroll area the page column lies in.
    QScrollArea *pageScroller() const { return m_scroll; }

    /// Sizes and places the window for `screen` (its available area), before it is shown.
    void placeOn(QScreen *screen);

    /// The inside of a window `preferred` large with `frame` around it: made smaller to fit
    /// `available`, frame included, but never under `minimum`, and centred in `available`.
    /// Pure.
    static QRect placement(const QRect &available, QSize preferred, QSize minimum, const QMargins &frame);

Q_SIGNALS:
    void selectionChanged(SettingsSection section);

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeSidebar();
    QWidget *makeDetail();
    void serveRequest();
    void refilter();
    void showSelectionInList();
    void listCurrentChanged(const QModelIndex &current);
    void listSelectionChanged();
    /// The minimum from the sidebar and the page's column, capped by the screen's height.
    void updateMinimumSize();
    /// Moves the frame back inside the screen's available area once the window system has
    /// told the frame's size.
    void keepFrameOnScreen();

    SettingsSection m_selection = SettingsSection::general;
    SettingsSidebarModel *m_model = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    BrandCard *m_brand = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QPointer<QWidget> m_page;
    bool m_syncingList = false;
    bool m_frameUnknown = true;
};

} // namespace wf
