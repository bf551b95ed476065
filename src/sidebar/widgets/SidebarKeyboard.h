#pragma once

#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class AppState;
class SidebarView;

/// The sidebar's one keyboard stop, laid under its rows: it takes Tab focus (never a click's),
/// and while it has the keyboard a cursor walks the section headers, the rows and the folder
/// tree's lines from top to bottom, drawn as a ring and scrolled into view. Up and Down move
/// it (Home and End to the ends), Return and Space open a row or line as a click does and fold
/// or unfold a header, Right and Left unfold and fold a header or a line (on an open line Right
/// goes to its first subfolder, on a closed one Left to its parent), and the Menu key and
/// Shift+F10 open the row's or the line's own menu at it. The cursor starts at the active row,
/// else the first row; it follows its row by identity across rebuilds.
///
/// For assistive technology the stop is the list "Sidebar", each row a list item named after
/// its item (selected while active), and every move of the cursor is announced as a focus
/// change of the row, header or line. GUI thread only.
class SidebarKeyboard : public QWidget
{
    Q_OBJECT
public:
    /// One place of the cursor.
    struct Entry {
        enum class Kind { header, row, line };
        Kind kind = Kind::row;
        QString key; ///< "header:<section>", "row:<section>:<item id>", "line:<url>"
        QPointer<QWidget> widget; ///< the header, the row or the tree
        QPersistentModelIndex line;
    };

    SidebarKeyboard(SidebarView &sidebar, AppState &app, QWidget *parent = nullptr);

    /// Every place the cursor can go now, top to bottom: each section's header, then its rows
    /// or lines while it is open.
    QList<Entry> entries() const;
    /// Where the cursor is; none before the sidebar first had the keyboard or once its row went.
    std::optional<Entry> current() const;
    /// Where the ring is drawn, in the sidebar content's coordinates; empty while it is hidden.
    QRect ringRect() const;

    /// The role and name the sidebar's parts give assistive technology (installed once).
    static void installAccessibility();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<Entry> resolved() const;
    void moveTo(const Entry &entry);
    void activate(const Entry &entry);
    void showMenu(const Entry &entry);
    bool expand(const Entry &entry, bool open);
    /// The entry's rectangle in the content's coordinates.
    QRect rectOf(const Entry &entry) const;
    void scheduleRing();
    void placeRing();
    void announce(const Entry &entry);

    SidebarView &m_sidebar;
    AppState &m_app;
    QString m_key;
    QWidget *m_ring;
    bool m_ringQueued = false;
};

} // namespace wf
