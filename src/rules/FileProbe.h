#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

namespace wf {

/// What rule conditions read of a file beyond its listing: where it was downloaded from, its
/// comment, its text, when it was last used, and the rules-done mark that records the actions
/// a file cannot show (an upload, an opening, a hand-on, a rename, a copy, an alias).
///
/// Nothing here fails: what cannot be read counts as nothing found. Symbolic links are never
/// followed: an attribute or a read reaches the item in the folder, never what a link points
/// to. Every call may block on the disk (and a PDF's text on a child process): call off the
/// GUI thread. Any thread. No state is shared between calls except the done-mark fallback
/// list, which sits behind a lock.
class FileProbe
{
public:
    /// The freedesktop attributes a download is recorded in, in the order they are read.
    static constexpr char kOriginAttribute[] = "user.xdg.origin.url";
    static constexpr char kReferrerAttribute[] = "user.xdg.referrer.url";
    static constexpr char kCommentAttribute[] = "user.xdg.comment";
    static constexpr char kDoneAttribute[] = "user.com.fenwickery.wrenfold.rules.done";
    /// Larger files are never read for their text.
    static constexpr qint64 kMaxTextBytes = 20'000'000;
    /// A PDF's text program is stopped after this long.
    static constexpr int kPdfTimeoutMs = 10'000;

    /// A tag as rules show it: a colour name in any letter case ("yellow") is that colour's
    /// translated name; any other name is unchanged.
    static QString tagDisplayName(const QString &name);

    /// The desktop's recently-used list as it is now: each file's last use by canonical path.
    /// Null when there is no readable list. One read serves a whole pass over a folder.
    using RecentUses = std::shared_ptr<const QHash<QString, QDateTime>>;
    static RecentUses recentUses();

    /// When the file was last used: the desktop's recently-used list, else its access time
    /// (which `relatime` updates at most daily).
    static std::optional<QDateTime> lastUsedDate(const QUrl &url);
    /// The same, from a list read before (recentUses()).
    static std::optional<QDateTime> lastUsedDate(const QUrl &url, const RecentUses &uses);

    /// The text of a regular file of at most kMaxTextBytes (`size` as listed; empty when not
    /// known): a PDF's through `pdftotext`; text, source code and files whose name gives no
    /// type read whole, as UTF-8 or else ISO Latin 1; none for any other type. A link, a FIFO,
    /// a device or a socket gives none without being opened for reading.
    static std::optional<QString> textContent(const QUrl &url, std::optional<qint64> size);

    /// One extended attribute of the item at `path` itself; none when absent, empty or
    /// unreadable.
    static std::optional<QByteArray> extendedAttribute(const QByteArray &name, const QString &path);
    /// Writes one attribute on the item itself; false when it could not be written.
    static bool setExtendedAttribute(const QByteArray &name, const QByteArray &bytes, const QString &path);

    /// The download sources: the origin, then the referrer, those that are set.
    static QStringList downloadSources(const QUrl &url);
    /// The item's comment (UTF-8), when it has one.
    static std::optional<QString> comment(const QUrl &url);

    /// The tokens ("rule.<id>") of the rules-done mark, in the order written.
    static QStringList doneMarks(const QUrl &url);
    /// Adds a token unless it is there. Where the file system keeps no user attributes, the
    /// token goes to the fallback list (RulesDone.jsonl in the data folder) under the file's
    /// identity. False when neither could be written.
    static bool markDone(const QUrl &url, const QString &token);
    /// The fallback list's file.
    static QString fallbackListPath();
};

} // namespace wf
