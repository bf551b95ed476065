#pragma once

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace wf {

class MenuKeyboard;

/// The popup of Add person: a "Search users" field over the people of this computer, less those
/// left out. The people are read off the GUI thread each time it opens; "No users found" shows
/// while they load and when nothing matches. Picking one closes it and emits picked(). The
/// search field keeps the keyboard: typing filters, Up and Down move the highlight over the
/// people (a list, "People", to assistive tools), Return picks the highlighted one, Escape
/// closes and gives the focus back to the control it opened under. GUI thread.
class AddPersonPopover : public QFrame
{
    Q_OBJECT
public:
    explicit AddPersonPopover(QWidget *parent = nullptr);
    ~AddPersonPopover() override;

    /// Opens under `anchor`, leaving out `excluded`.
    void open(QWidget *anchor, const QStringList &excluded);
    /// The names on offer now, in order.
    QStringList offeredNames() const;
    bool isLoading() const { return m_loading; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *emptyLabel() const { return m_empty; }
    /// The people's list and its keyboard.
    MenuKeyboard &keyboard() const { return *m_keyboard; }

    /// The names of `people` not in `excluded` that hold the trimmed, case-folded `query`
    /// anywhere (all of them for an empty query), in their order. Pure.
    static QStringList matching(const QStringList &people, const QStringList &excluded, const QString &query);

    /// Replaces the reading of the people of this computer, for tests (nullptr: the real one).
    static void setPeopleSourceForTesting(std::function<QStringList()> source);

Q_SIGNALS:
    void picked(const QString &name);
    /// The people have been read and the list drawn.
    void loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refill();

    QLineEdit *m_search;
    QVBoxLayout *m_rows;
    QLabel *m_empty;
    std::unique_ptr<MenuKeyboard> m_keyboard;
    QPointer<QWidget> m_anchor;
    QStringList m_people;
    QStringList m_excluded;
    bool m_loading = false;
    int m_generation = 0;
};

} // namespace wf
