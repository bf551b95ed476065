#pragma once

#include "model/FileItem.h"
#include "model/locations/RemoteConnection.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QUrl>

#include <array>
#include <optional>

namespace wf {

/// A folder listing's bytes as text: what is UTF-8, and the lines that are not, read as ISO
/// Latin-1 (which maps every byte to one character and back, so such a name survives a URL and a
/// command exactly). Plain value.
struct FTPDecodedListing {
    QString utf8;
    QString latin1;
};

/// All of `bytes` as UTF-8 when they are valid UTF-8; otherwise each piece between line feeds
/// (empty ones dropped) on its own: a UTF-8 piece to `utf8`, any other to `latin1`, each with a
/// line feed after it. Pure.
FTPDecodedListing decodeListing(const QByteArray &bytes);

/// The lines of a listing text: split at every newline character (LF, VT, FF, CR, NEL, LINE
/// SEPARATOR, PARAGRAPH SEPARATOR; CR LF counts as one), empty lines dropped. The views point
/// into `text`. Pure.
QList<QStringView> listingLines(QStringView text);

/// The date of an `ls -l` line in UTC from its month ("Mar", any case), day (1 to 31) and a time
/// ("14:07", in the year of `now`, or the year before when that would lie more than a day
/// ahead) or a year (1970 to 9999, at midnight). None when a part does not read. Pure.
std::optional<QDateTime> unixListingDate(QStringView month, QStringView day, QStringView timeOrYear, const QDateTime &now);
/// The date of a DOS/IIS listing line ("12-31-23", "11:05PM") in local time. A two-digit year is
/// placed in the hundred years from 80 years before `now` to 20 years after it. None when the
/// texts do not read. Pure.
std::optional<QDateTime> dosListingDate(QStringView date, QStringView time, const QDateTime &now);
/// The mode of an `ls -l` permission text ("-rwsr-sr-t") with the type bits (0o040000 for a
/// folder, else 0o100000); none unless exactly nine characters follow the type. Pure.
std::optional<qint64> unixPermissions(QStringView text, bool isDirectory);
/// What remains of `line` after `fields` runs of non-space characters, each with the spaces that
/// follow it: a name with its inner and trailing spaces. Pure.
QStringView listingName(QStringView line, int fields);

/// Turns the lines of an FTP folder listing (MLSD, or LIST in the Unix `ls -l` or the DOS form)
/// into records whose URLs point into the same server. Lines of no known form are skipped, and so
/// is every entry whose name is no safe child name ("", ".", "..", or holding "/" or NUL): such a
/// name would make a path outside the listed folder. Items of one content type, owner, group or
/// mode share one box. One parser serves one listing; any thread, one at a time.
class FTPListingParser
{
public:
    /// `folder`: the listed folder's server path. `now`: what LIST dates without a year are
    /// placed against.
    FTPListingParser(const RemoteConnection &connection, QString folder, QDateTime now = QDateTime::currentDateTimeUtc());

    /// The MLSD entries of `text`, in line order; the folder itself and its parent are left out.
    QList<FileItem> parseMLSD(QStringView text);
    /// The LIST entries of `text`, each line read in the Unix form or else the DOS form.
    QList<FileItem> parseLIST(QStringView text);
    /// parseMLSD() or parseLIST() of `text`, with the same items in the same order; a big text
    /// is cut into slices at line ends, parsed on the user-initiated pool at once. Its items still
    /// share this parser's boxes. The calling thread waits.
    QList<FileItem> parseAcrossThreads(QStringView text, bool isMLSD);
    std::optional<FileItem> parseUnixLine(QStringView line);
    std::optional<FileItem> parseDOSLine(QStringView line);

    /// `link` as the folder it leads to: the same URL, name, date, mode, owner and group, still a
    /// link, without a size.
    FileItem linkedFolder(const FileItem &link);

    /// How many entries so far were left out for their names ("." and ".." not counted).
    int unsafeNamesSkipped() const { return m_unsafeNames; }

private:
    bool isUsableName(QStringView name);
    FileItem item(const QString &name, bool isDirectory);
    Boxed<QString> sharedText(QHash<QString, Boxed<QString>> &boxes, const QString &text);
    /// An owner's or group's box.
    Boxed<QString> sharedPerson(QStringView text);
    /// The content type's box of a file named `name`.
    Boxed<QString> sharedFileType(QStringView name);
    Boxed<qint64> sharedMode(std::optional<qint64> mode);
    /// The boxes of other parsers of one listing met so far, by their values' addresses, with
    /// this parser's boxes of the same values.
    struct SliceBoxes {
        QHash<const void *, Boxed<QString>> types;
        QHash<const void *, Boxed<QString>> people;
        QHash<const void *, Boxed<qint64>> modes;
    };
    /// `item`, parsed by another parser of the same listing, with this parser's boxes.
    void takeIntoBoxes(FileItem &item, SliceBoxes &seen);

    QUrl m_base;
    QUrl m_fallback;
    QString m_folder;
    QString m_pathPrefix; // the folder's path with a slash at each end
    QDateTime m_now;
    int m_nowYear = 0;       // of m_now, in UTC
    qint64 m_latestDateMs = 0; // a day after m_now: no date without a year lies later
    int m_unsafeNames = 0;
    QHash<QString, Boxed<QString>> m_types;
    QHash<QString, Boxed<QString>> m_people; // owners and groups
    std::array<Boxed<QString>, 4> m_recentPeople;
    std::size_t m_nextRecentPerson = 0;
    std::optional<QString> m_lastExtension; // a file's single extension, and its type's box
    Boxed<QString> m_lastFileType;
    QHash<qint64, Boxed<qint64>> m_modes;
};

} // namespace wf
