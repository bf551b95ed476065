#pragma once

#include "window/MailPeople.h"

#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class BrowserState;
class CapsuleSegments;

/// The popover of the Mail filter chip, 300 px wide: the account header with two or more
/// accounts (CapsuleSegments, or a pull-down menu when there are more than three accounts or a
/// label of 13 characters or more), the search field "Search people", the scrolling list
/// ("Everyone" with the total while the search is empty, one row per shown person, or "No one
/// matches"), a divider and the footer "%n people". Picking a person or Everyone sets the
/// pane's sender, keeps the account and closes the popover; picking an account keeps the
/// sender and the popover, and the lists follow at once. Rows light up under the pointer
/// (hoveredID); an address-less sender shares the Everyone row's id "" and lights up with it.
/// A Qt::Popup: a click outside closes it. The lists are memoised (MailPeople::ListsCache).
/// GUI thread.
class MailPeoplePopover : public QFrame
{
    Q_OBJECT
public:
    explicit MailPeoplePopover(BrowserState *state, QWidget *parent = nullptr);

    const MailPeople::Lists &lists();
    MailPeople::HeaderForm headerForm();
    QString query() const;
    void setQuery(const QString &query);
    const std::optional<QString> &hoveredID() const { return m_hoveredID; }
    /// A row's pointer entered or left.
    void rowEntered(const QString &id);
    void rowLeft(const QString &id);
    /// Picks a row: "" is Everyone.
    void pickPerson(const QString &id);
    /// Picks an account; none is All Accounts.
    void pickAccount(const std::optional<QString> &id);

    /// The rows of the list now, top to bottom, as (id, name, count); Everyone first while the
    /// search is empty.
    QList<QWidget *> rows() const { return m_rows; }
    CapsuleSegments *accountSegments() const { return m_segments; }
    QMenu *accountMenu() const { return m_accountMenu; }
    QLabel *footer() const { return m_footer; }
    QLabel *emptyText() const { return m_empty; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void rebuildHeader();
    void rebuildList();

    QPointer<BrowserState> m_state;
    MailPeople::ListsCache m_cache;
    std::optional<QString> m_hoveredID;
    QVBoxLayout *m_column;
    QWidget *m_header;
    QLineEdit *m_search;
    QScrollArea *m_scroller;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<QWidget *> m_rows;
    QLabel *m_empty = nullptr;
    QLabel *m_footer;
    CapsuleSegments *m_segments = nullptr;
    QMenu *m_accountMenu = nullptr;
    /// What the header was made for: the accounts' ids and labels.
    QStringList m_headerFor;
};

} // namespace wf
