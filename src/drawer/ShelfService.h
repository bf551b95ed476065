#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

/// The Shelf: files set aside to be dropped or sent elsewhere. One for the process; every
/// window shows it, as a rail at the window's right edge or floating in its bottom island.
/// GUI thread, but for airDrop().
// TODO(stand-in): the Shelf itself (adding, removing, moving and copying items, its stored
// position); so far it holds what a test or a caller sets, starting floating and empty.
class ShelfService : public QObject
{
    Q_OBJECT
public:
    enum class Position { rightEdge, floating };

    static ShelfService &shared();

    Position position() const { return m_position; }
    void setPosition(Position position);
    /// The files on the Shelf, in the order they were added.
    const QList<QUrl> &items() const { return m_items; }
    void setItems(const QList<QUrl> &items);
    /// Puts the file URLs of `urls` that are not on the Shelf yet at its end, in order, and
    /// answers how many were new.
    // TODO(stand-in): Shelf entries with their own copies of the files
    int add(const QList<QUrl> &urls);
    /// Whether the Shelf is open.
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);

    /// Sends `urls` to a nearby device. Linux has no such sharing service: it beeps.
    static void airDrop(const QList<QUrl> &urls);
    /// Where files can be shared to; SharePicker (drawer/widgets) shows them as a menu.
    struct ShareTarget {
        QString title;
        std::function<void()> send;
    };
    /// The targets for `urls`: "Email…" while `xdg-email` is on PATH, which gets every local
    /// file as its own `--attach` argument, in the order given; when it fails to start or ends
    /// with a failure (no mail program is set up) an alert says so. None for no local file.
    // TODO(stand-in): the Shelf's own items and any other share target
    static QList<ShareTarget> shareTargets(const QList<QUrl> &urls);
    /// Shows the share targets of `urls` at the pointer, through the picker the UI installs
    /// at start (SharePicker). Until one is installed it logs and shows nothing.
    static void showSharePicker(const QList<QUrl> &urls);
    using SharePickerPresenter = std::function<void(const QList<QUrl> &urls)>;
    static void setSharePickerPresenter(SharePickerPresenter presenter);

Q_SIGNALS:
    void positionChanged();
    void itemsChanged();
    void isExpandedChanged();

private:
    ShelfService() = default;

    Position m_position = Position::floating;
    QList<QUrl> m_items;
    bool m_isExpanded = false;
};

} // namespace wf
