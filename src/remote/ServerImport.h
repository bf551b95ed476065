#pragma once

#include "model/locations/RemoteConnection.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <functional>
#include <optional>

class QXmlStreamAttributes;

namespace wf {

class ServerStore;

/// Servers the person already set up in other tools, offered for saving when not saved yet:
/// the sites of FileZilla's site manager ("~/.config/filezilla/sitemanager.xml") and the hosts
/// of the OpenSSH client configuration ("~/.ssh/config"). Those files are only read, never
/// changed.
///
/// Their content is outside input: nothing in them is run, no command of theirs is read, an
/// unusable host or a field holding control characters skips the site, and the segments of a
/// remote folder stay inside the server's tree. A FileZilla password travels beside its site
/// and goes only to the keyring when the site is imported; it is never logged.
namespace ServerImport {

/// The most a file of another tool may hold to be read.
inline constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

/// Where a candidate came from.
enum class Source { fileZilla, sshConfig };

/// A server found in another tool's file, with the password found with it (FileZilla only).
struct Site {
    RemoteConnection connection;
    std::optional<QString> password;

    friend bool operator==(const Site &, const Site &) = default;
};

/// A server offered for import. Its identity is the connection's id().
struct Candidate {
    Site site;
    Source source = Source::fileZilla;

    QString id() const { return site.connection.id(); }
    friend bool operator==(const Candidate &, const Candidate &) = default;
};

/// What one look through the other tools' files found.
struct Found {
    QList<Candidate> candidates;
    /// Entries left out because their address or a field of theirs cannot be used (checked()).
    int skipped = 0;
};

/// The servers to offer: FileZilla's sites in document order, then the SSH hosts in file
/// order, each passed through checked() (one that fails is counted, not offered) and leaving
/// out a server whose id is in `savedIDs` or was found before. A file that cannot be read
/// (missing, not a regular file, larger than kMaxFileSize, an SSH configuration that is not
/// UTF-8) adds nothing; it is opened without waiting and read only when it is a regular file,
/// so a FIFO adds nothing either. Reads the home folder's files: blocks on disk, and the home
/// may be on a network mount, so call it off the GUI thread. Touches no GUI state; any thread.
Found find(const QSet<QString> &savedIDs);
/// find()'s candidates.
QList<Candidate> candidates(const QSet<QString> &savedIDs);

/// find() for the servers `store` has saved: their ids are read now, on the GUI thread, and
/// the files on the utility pool. GUI thread.
QFuture<Found> findCandidates(const ServerStore &store);

/// Saves each chosen candidate as the person's own server, in order, with no workspace; a
/// FileZilla password goes with it to the keyring (never into the settings). GUI thread.
void importChosen(ServerStore &store, const QList<Candidate> &chosen);

/// Reads FileZilla's site list from the events of one XML document: element start (with its
/// attributes), character data and element end. Names are compared exactly; only what lies
/// inside a "Server" element counts.
class FileZillaReader
{
public:
    /// The sites completed so far, in document order.
    QList<Site> sites;
    /// The elements read of the "Server" element open now, by name; none outside one.
    std::optional<QHash<QString, QString>> fields;
    /// The character data since the last element start.
    QString text;
    /// The open "Server" element's "Pass" is marked base64.
    bool passwordIsBase64 = false;
    /// The open "Server" element's "Pass" is marked with another encoding (a password
    /// encrypted with FileZilla's master password): no password can be read from it.
    bool passwordIsUnreadable = false;
    /// "Server" elements left out so far (makeSite() gave none).
    int skipped = 0;

    void elementStarted(QStringView name, const QXmlStreamAttributes &attributes);
    void characters(QStringView data);
    void elementEnded(QStringView name);

    /// The site one "Server" element describes; none without a usable host, or when the user
    /// or the key path holds control characters. The port and the name are kept as written,
    /// for checked() to judge and clean.
    std::optional<Site> makeSite(const QHash<QString, QString> &fields) const;

    /// The sites of one document, read with namespaces off, no external entity ever fetched
    /// and the parser's entity expansion limit on; reading stops at the first error, keeping
    /// the sites completed before it. Pure; any thread.
    /// `skipped`, when given, grows by the sites left out.
    static QList<Site> read(const QByteArray &document, int *skipped = nullptr);
};

/// The folder FileZilla writes as numbers and length-prefixed segments ("1 0 4 home 4 docs" is
/// "/home/docs"); "/" for another server type or a prefix. Reading stops at the first segment
/// that is ".", ".." or holds "/" or NUL, keeping those before it. Pure.
QString decodeRemoteDir(const QString &text);

/// The SFTP servers of an OpenSSH client configuration, in file order: one per plain pattern
/// of each "Host" line ("Match" blocks ignored until the next "Host"), with the block's first
/// HostName, Port, User and IdentityFile. Without a User, platform::loginName(); without an
/// IdentityFile, "~/.ssh/id_ed25519" or else "~/.ssh/id_rsa" when `fileExists` finds it. Pure
/// apart from `fileExists` and the login name; any thread.
/// `skipped`, when given, grows by the hosts left out.
QList<Site> parseSSHConfig(const QString &text, const std::function<bool(const QString &path)> &fileExists,
                           int *skipped = nullptr);

/// Whether a file exists at a key path as an SSH configuration writes it, a leading "~"
/// standing for the home folder. Blocks on disk.
bool keyFileExists(const QString &path);

} // namespace ServerImport
} // namespace wf
