#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <optional>

class QMimeData;

namespace wf {

/// The app's one file clipboard, shared by every window: the URLs the app last cut or copied,
/// and whether they were cut.
///
/// The system clipboard has no change count, so what the app writes carries a private MIME type
/// holding a fresh token; the app's own list is current exactly while the system clipboard
/// still carries the token written last. Any other writer makes it stale at once
/// (QClipboard::dataChanged): a cut then no longer dims anything. GUI thread.
class FileClipboard : public QObject
{
    Q_OBJECT
public:
    enum class Mode { copy, cut };

    /// The private MIME type that carries the token of the app's last write.
    static constexpr char kTokenMimeType[] = "application/x-wrenfold-clipboard-token";

    static FileClipboard &shared();

    /// Puts `urls` on the system clipboard (text/uri-list and the token) and makes them the
    /// app's own list in `mode`. Announces changed().
    void write(const QList<QUrl> &urls, Mode mode);
    /// write() in the cut mode.
    void cut(const QList<QUrl> &urls) { write(urls, Mode::cut); }
    /// write() in the copy mode.
    void copy(const QList<QUrl> &urls) { write(urls, Mode::copy); }

    /// The mode of the app's own list while it is current; none otherwise.
    std::optional<Mode> currentMode() const { return m_mode; }
    /// The app's own list while it is current; empty otherwise.
    const QList<QUrl> &localURLs() const { return m_urls; }
    /// Replaces the app's own list, keeping its mode; an empty list ends it, and what the
    /// system clipboard still holds of that write is then no longer pasted. Announces
    /// changed() only when the list changes.
    void setLocalURLs(const QList<QUrl> &urls);
    /// What a paste takes: the app's own list while it is current, else the local file URLs
    /// another application put on the system clipboard.
    QList<QUrl> urls() const;
    /// Whether urls() holds anything.
    bool hasContent() const { return !urls().isEmpty(); }
    /// Whether `url` is in the app's current list and that list was cut. O(1).
    bool isCut(const QUrl &url) const { return m_mode == Mode::cut && m_cutSet.contains(url); }

    /// Forgets a pending cut; answers whether there was one.
    bool cancelCut();

    /// Whether `data` carries the token the app wrote last.
    bool holdsOwnWrite(const QMimeData *data) const;

Q_SIGNALS:
    /// The list, the mode or their currency changed.
    void changed();

private:
    explicit FileClipboard(QObject *parent = nullptr);
    /// The system clipboard changed: the own list stays current only while the token is there.
    void systemClipboardChanged();
    void forget();

    QList<QUrl> m_urls;
    QSet<QUrl> m_cutSet;
    std::optional<Mode> m_mode;
    QByteArray m_token;
};

} // namespace wf
