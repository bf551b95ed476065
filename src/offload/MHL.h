#pragma once

#include "offload/OffloadChecksum.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// Media hash lists (MHL, version 1.1): the XML list written beside an offload's copies that
/// names each verified file with its size, modification date and checksum, and who made it.
/// Wrenfold reads its own lists back to know which files a destination already holds. No
/// function keeps state: any thread.
namespace MHL {

/// One verified file of a list.
struct Entry {
    QString path;      ///< relative to the card root, components joined by "/"
    qint64 size = 0;
    QDateTime modified;
    OffloadChecksum algorithm = OffloadChecksum::xxHash64;
    QString hash;      ///< lower-case hex, as OffloadChecksumHasher::finalize() gives it
    QDateTime hashDate; ///< when the copy was verified

    friend bool operator==(const Entry &, const Entry &) = default;
};

/// Who and what made a list.
struct Creator {
    QString name;     ///< the person's full name
    QString username; ///< the login name
    QString hostname; ///< the computer's pretty name, else its host name
    QString tool;     ///< "Wrenfold " and the app's version

    /// This person on this computer: the first comma-separated field of the password entry's
    /// full-name field, the login name, PRETTY_HOSTNAME of /etc/machine-info else gethostname(),
    /// and "Wrenfold " followed by the application's version ("Wrenfold " alone without one).
    static Creator current();

    friend bool operator==(const Creator &, const Creator &) = default;
};

/// The PRETTY_HOSTNAME a machine-info text sets (quotes and backslash escapes undone); empty
/// when it sets none.
QString prettyHostname(const QString &machineInfo);

/// The date a list's reader gives for a date it cannot read: 1 January of year 1, UTC.
QDateTime distantPast();

/// The list's document, to the byte: the XML declaration, the "hashlist" element of version 1.1,
/// the creator block, one "hash" block per entry in the order given; two spaces per level, a
/// line feed after every line. "&", "<", ">" and '"' in the creator's texts and the paths are
/// written as entity references, nothing else; dates in UTC as "yyyy-MM-ddTHH:mm:ssZ".
QString xml(const QList<Entry> &entries, const Creator &creator, const QDateTime &start, const QDateTime &finish);

/// What a list's "file" element holds for `path` (the app's lossless form of a file name's
/// bytes): the name itself where its bytes are UTF-8 without control characters; otherwise
/// every other byte, and "%", as "%" and two upper-case hex digits.
QString fileText(const QString &path);

/// The path an encoded "file" element stands for: its percent-decoded bytes, when they are
/// not UTF-8 or hold a control character (so no name written whole reads as one); else none.
std::optional<QString> pathFromFileText(QStringView text);

/// The list's file name: CameraCard::safeName() of `base`, "_", `date` in local time as
/// "yyyy-MM-dd_HHmmss", ".mhl" ("CARD01_2024-05-01_140309.mhl").
QString fileName(const QString &base, const QDateTime &date);

/// Every entry of the lists in `folder` (hidden ones included) whose extension is "mhl" in any
/// letter case, by path; the lists are read in file-name order (code points after NFC) and a
/// later list's entry replaces an earlier one. A list is read whole (at most 256 MiB) and up
/// to its first XML error. A "hash" block counts only with a "file", a decimal "size" and a
/// checksum ("xxhash64be", then "md5", then "sha1", lower-cased); its dates are read strictly
/// ("yyyy-MM-ddTHH:mm:ss" and "Z" or "±hh:mm"), else distantPast(). A list is outside data: a
/// path that is empty, absolute, or has an empty, "." or ".." component is dropped. Nothing
/// for a folder that cannot be listed. An encoded name (pathFromFileText()) is also found by the
/// path it stands for. Blocks on disk.
QHash<QString, Entry> read(const QString &folder);

/// The entries of one list's text, in document order, by the rules of read().
QList<Entry> readList(const QByteArray &document);

} // namespace MHL
} // namespace wf
