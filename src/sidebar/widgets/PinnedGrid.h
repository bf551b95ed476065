#pragma once

#include "sidebar/widgets/StartCardGrid.h"

#include <functional>

class QVariantAnimation;

namespace wf {

/// The start page's Favorites: one card per pinned URL, in order, titled with its last
/// component and subtitled with its folder's name; or, with nothing pinned, an invitation to
/// drop something. Files and folders dropped on it are handed to onPin one by one, in drop
/// order; while a drag hovers, an accent fill and ring reach kHaloInset beyond the cards. The
/// icons and subtitles are loaded together on the user-initiated pool whenever the list
/// changes. GUI thread.
class PinnedGrid : public QWidget
{
    Q_OBJECT
public:
    /// How far the drop highlight reaches beyond the content: the grid's own margin.
    static constexpr int kHaloInset = 6;
    static constexpr double kHaloRadius = 12;
    static constexpr int kHaloMilliseconds = 120;

    using UrlAction = std::function<void(const QUrl &)>;

    PinnedGrid(StartItemActions actions, UrlAction onPin, UrlAction onUnpin, QWidget *parent = nullptr);

    /// Shows these pins; a list equal to the one shown changes nothing.
    void setPinned(const QList<QUrl> &pinned);
    const QList<QUrl> &pinned() const { return m_pinned; }
    /// Asks the selection test again for every card.
    void refreshSelection();
    /// The unpin action the page handed over; the grid itself never calls it.
    const UrlAction &onUnpin() const { return m_onUnpin; }

    struct Loaded {
        QHash<QUrl, IconImage> icons;
        QHash<QUrl, QString> subtitles;
    };
    /// Each URL's icon (as fileIcon() finds it) and its folder's name, the root file system's
    /// name for an item directly under "/". Blocks on disk: never on the GUI thread.
    static Loaded loadIconsAndSubtitles(const QList<QUrl> &urls);
    /// The subtitle before the load: the parent folder's last component ("/" under the root).
    static QString provisionalSubtitle(const QUrl &url);

    StartCardGrid *grid() const { return m_grid; }
    QWidget *emptyState() const { return m_empty; }
    bool isDropTargeted() const { return m_dropTargeted; }
    /// How far the drop highlight has come, 0 to 1.
    double dropHighlight() const { return m_highlight; }

Q_SIGNALS:
    /// The icons and subtitles of the list shown arrived.
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDropTargeted(bool targeted);
    void load();

    UrlAction m_onPin;
    UrlAction m_onUnpin;
    StartCardGrid *m_grid;
    QWidget *m_empty;
    QList<QUrl> m_pinned;
    bool m_applied = false;
    bool m_dropTargeted = false;
    double m_highlight = 0;
    QVariantAnimation *m_halo;
    quint64 m_generation = 0; ///< a load answers only the list that started it
};

} // namespace wf
