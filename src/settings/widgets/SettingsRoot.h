#pragma once

#include "settings/SettingsSection.h"

#include <QtCore/QPointer>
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
    static constexpr int kColumnWidth = 620;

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

Q_SIGNALS:
    void selectionChanged(SettingsSection section);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeSidebar();
    QWidget *makeDetail();
    void serveRequest();
    void refilter();
    void showSelectionInList();
    void listCurrentChanged(const QModelIndex &current);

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
};

} // namespace wf
