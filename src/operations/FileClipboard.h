#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>


class QMimeData;

namespace wf {

namespace platform {
class TimeSource;
}

/// The app's one file clipboard, shared by every window: the URLs the app last cut or copied,
/// and whether they were cut.
///
/// The system clipboard has no change count, so what the app writes carries a private MIME type
/// holding a fresh token; the app's own list is current exactly while the system clipboard
/// still carries the token written last. Any other writer makes it stale at once
/// (QClipboard::dataChanged): a cut then no longer dims anything, and a paste copies. A stale
/// list is kept, so that cancelCut() still ends it.
///
/// Besides text/uri-list every write carries x-special/gnome-copied-files ("copy" or "cut" and
/// one URL a line) and, for a cut, application/x-kde-cutselection, so that other file managers
/// move on paste after a cut. What another program marked as cut is still pasted as a copy
/// here: the app keeps a cut for its own list only. GUI thread.
class FileClipboard : public QObject
{
    Q_OBJECT
public:
    enum class Mode { copy, cut };

    /// The private MIME type that carries the token of the app's last write.
    static constexpr char kTokenMimeType[] = "application/x-wrenfold-clipboard-token";
    static constexpr char kGnomeCopiedFilesType[] = "x-special/gnome-copied-files";
    static constexpr char kKdeCutSelectionType[] = "application/x-kde-cutselection";

    static FileClipboard &shared();

    /// Puts `urls` on the system clipboard (the formats above and the token) and makes them the
    /// app's own list in `mode`, as given. Announces changed().
    void write(const QList<QUrl> &urls, Mode mode);
    /// Cuts `urls`. Refused as a whole, with one beep and no change, when any of them is in
    /// mail storage or inside an archive: those can be copied, never moved. An empty list
    /// does nothing.
    void cut(const QList<QUrl> &urls);
    /// Copies `urls`, leaving out items of the Mail Attachments page (copying only those does
    /// nothing). Archive entries are extracted first; the clipboard then holds the extracted
    /// copies followed by the other items. A failed extraction shows the open error named
    /// after the first item and leaves the clipboard as it was; an extraction that ends
    /// after a newer copy or cut is dropped.
    void copy(const QList<QUrl> &urls);

    /// The mode of the app's own list while it is current; copy otherwise.
    Mode currentMode() const { return holdsOwnContent() ? m_mode : Mode::copy; }
    /// Whether the app's own list is not empty and the system clipboard still holds its write.
    bool holdsOwnContent() const;
    /// How often the system clipboard changed since start, by anyone; for the paste log.
    qint64 changeCount() const { return m_changeCount; }
    /// The app's own list while it is current; empty otherwise.
    QList<QUrl> localURLs() const { return holdsOwnContent() ? m_urls : QList<QUrl>(); }
    /// Replaces the app's own list, keeping its mode; an empty list ends it, and what the
    /// system clipboard still holds of that write is then no longer pasted. Announces
    /// changed() only when the list changes.
    void setLocalURLs(const QList<QUrl> &urls);
    /// What a paste takes: the app's own list while it is current, else the local file URLs
    /// another application put on the system clipboard.
    QList<QUrl> urls() const;
    /// The files a paste takes. The app's own list while it is current, as it is: no disk is
    /// read and no preparing row shows. Otherwise the local files another application put on
    /// the system clipboard that exist, in order; a sandboxed container item
    /// (isSandboxedContainerItem()) that is not there yet is awaited 16 × 250 ms, and those
    /// found are copied out to a staging folder, given up after 3600 s. Files that are gone are
    /// left out, so the answer may be empty. A resolution longer than 150 ms shows the
    /// island's preparing row until it ends. The disk is read on the user-initiated pool.
    QCoro::Task<QList<QUrl>> urlsForPaste();
    /// The clock of urlsForPaste()'s waits (tests); nullptr goes back to the system's.
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);

    /// Whether urls() holds anything.
    /// Also while the system clipboard holds only files of another computer: pasting them says
    /// why nothing came, rather than pasting their URLs as text.
    bool hasContent() const { return !urls().isEmpty() || !otherComputerURLs().isEmpty(); }
    /// Whether `url` is in the app's current list and that list was cut. O(1).
    bool isCut(const QUrl &url) const
    {
        return m_mode == Mode::cut && m_cutSet.contains(url) && holdsOwnContent();
    }

    /// Forgets a pending cut, current or stale; answers whether there was one.
    bool cancelCut();

    /// The local file URLs of `data`: those of text/uri-list, else those of
    /// x-special/gnome-copied-files, else none. Pure.
    static QList<QUrl> fileURLs(const QMimeData *data);
    /// The file URLs of `data`, read as fileURLs() reads them, that name another computer or no
    /// file on this one (platform::isRefusedFileUrl()): a paste leaves them out with a notice. Pure.
    static QList<QUrl> otherComputerURLs(const QMimeData *data);
    /// Those of the system clipboard, when it holds another program's list; none otherwise.
    QList<QUrl> otherComputerURLs() const;

    /// Whether `data` carries the token the app wrote last.
    bool holdsOwnWrite(const QMimeData *data) const;

Q_SIGNALS:
    /// The list, the mode or their currency changed.
    void changed();

private:
    explicit FileClipboard(QObject *parent = nullptr);
    /// The system clipboard changed: the own list stays current only while the token is there.
    void systemClipboardChanged();
    /// The copy of a list that holds archive entries: extracted first, then copied.
    void copyThroughArchive(const QList<QUrl> &kept);
    void forget();

    QList<QUrl> m_urls;
    QSet<QUrl> m_cutSet;
    Mode m_mode = Mode::copy;
    QByteArray m_token;
    /// Copies and cuts since start; an archive extraction applies its result only when this
    /// has not moved meanwhile.
    quint64 m_writes = 0;
    qint64 m_changeCount = 0;
    std::shared_ptr<platform::TimeSource> m_time;
};

} // namespace wf
