#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>

class QKeyEvent;
class QScreen;
class QWindow;

namespace wf {

/// The app's one Quick Look window and what it shows: every place that offers Quick Look hands
/// the coordinator its URLs. Entries inside archives are extracted and phone items downloaded
/// first; when Quick Look was opened from a pane, the window follows that pane's selection and
/// hands the arrow keys back to it, so that a person walks the folder with the window in
/// front. The window itself lives in the UI, which installs a presenter at start; tests
/// install a recorder. GUI thread only.
class QuickLookCoordinator : public QObject
{
    Q_OBJECT
public:
    /// How the coordinator reaches the window.
    struct Presenter {
        /// Whether the window is on screen.
        std::function<bool()> isVisible;
        /// Shows `urls`: a hidden window opens centred on `placeOn` (the primary screen when
        /// none); a visible one takes the items and refreshes the current one, where it is.
        std::function<void(const QList<QUrl> &urls, QScreen *placeOn)> show;
    };

    /// A pane whose selection the window follows, held weakly: its object going away ends
    /// following.
    struct FollowedPane {
        QPointer<QObject> pane;
        /// The selected URLs in the pane's display order.
        std::function<QList<QUrl>()> selectedURLs;
        /// Connects `changed` to the pane's selection changes, with `context` as receiver.
        std::function<QMetaObject::Connection(QObject *context, std::function<void()> changed)> watchSelection;
    };

    static QuickLookCoordinator &shared();

    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    /// Shows `urls`. An empty list changes nothing; otherwise following ends (unless the list
    /// waits for archive copies or downloads, see the header of this class).
    void show(const QList<QUrl> &urls);
    /// Shows `urls` and follows `pane`'s selection, unless the list holds phone items.
    void show(const QList<QUrl> &urls, const FollowedPane &pane);

    /// Called on each change of the followed pane's selection.
    void followSelection();

    /// Gives the window's key event to the followed pane when it belongs there: Up and Down,
    /// and Left and Right while fewer than 2 items show, go to the focus widget of the window
    /// that was active when following began, unless that is a text entry. True when sent.
    bool forwardKey(const QKeyEvent *event);

    /// What the window shows, in order.
    const QList<QUrl> &urls() const { return m_urls; }
    /// The list last asked to be shown, as asked (before archive entries and phone items were
    /// made local).
    const QList<QUrl> &shownSelection() const { return m_shownSelection; }
    bool isFollowing() const { return !m_followed.pane.isNull(); }
    /// Whether the window is on screen (the presenter's answer; false without a presenter).
    bool isVisible() const { return m_presenter.isVisible && m_presenter.isVisible(); }
    /// Called by the window when it hides; sends closed().
    void noteClosed() { Q_EMIT closed(); }

Q_SIGNALS:
    /// The window went off screen.
    void closed();

public:

    /// Tests: forgets everything (a fresh coordinator).
    void resetForTesting();

    /// How much of an entry's data, with its name, decides whether it has a preview before it
    /// is extracted; a smaller entry is extracted at once.
    static constexpr qint64 kLookedAtFirst = 64 * 1024;
    /// Whether a file named `name` whose data begins with `head` gets more than the card: its
    /// type is found as the preview finds it, and audio and video count (the player may play
    /// them). Pure; any thread.
    static bool hasPreview(const QString &name, const QByteArray &head);

private:
    QuickLookCoordinator() = default;

    void present(const QList<QUrl> &urls);
    void stopFollowing();
    /// The copies of the archive entries (an entry shown as its card keeps its entry URL), then
    /// the other URLs in list order; empty after a failure (shown by the archive browser) or a
    /// cancellation.
    static QCoro::Task<QList<QUrl>> localCopiesOfArchiveEntries(QList<QUrl> urls);
    QCoro::Task<> showArchiveEntries(QList<QUrl> urls);
    QCoro::Task<> showPhoneItems(QList<QUrl> urls);
    QCoro::Task<> followArchiveEntries(QList<QUrl> urls);

    Presenter m_presenter;
    QList<QUrl> m_urls;
    QList<QUrl> m_shownSelection;
    FollowedPane m_followed;
    QMetaObject::Connection m_watch;
    QPointer<QWindow> m_sourceWindow;
};

} // namespace wf
