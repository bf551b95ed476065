#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/ServerImport.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace wf::ServersSettingsRules {

// What the Servers settings page and its import sheet show, as pure rules over values. GUI
// thread (translated texts).

/// One protocol group of the page's saved servers.
struct Group {
    QString title;
    QList<RemoteScheme> schemes;
};

/// The five groups in display order: SFTP, FTPS, FTP, SMB, then WebDAV with DAVS; every scheme
/// is in exactly one. Built once.
const QList<Group> &groups();

/// A group with the servers it shows.
struct GroupedServers {
    QString title;
    QList<RemoteConnection> servers;
};

/// The saved servers by group, each group's servers in stored order (webdav and davs stay
/// interleaved); groups without servers are left out.
QList<GroupedServers> groupedServers(const QList<RemoteConnection> &servers);

/// The speed limits a person can pick, bytes per second, in menu order (0 is none).
const QList<qint64> &speedLimitChoices();
/// "No limit" for 0 or less; otherwise the byte count and "/s" ("500 KB/s", "1 MB/s").
QString speedLimitLabel(qint64 bytesPerSecond);
/// The simultaneous transfer counts a person can pick: 1 to 6.
const QList<qint64> &parallelTransferChoices();

/// The subtitle of "Store passwords in your keyring": what it does while a keyring can keep
/// them, else why nothing is kept.
QString keyringSubtitle(bool keyringRuns);

/// " Skipped %n entries whose address can't be used." with its leading space, or nothing for 0.
QString skippedSentence(int skipped);
/// The page's line after an import that found nothing new, with the skipped sentence.
QString nothingNewLine(int skipped);
/// The page's line after importing `count` servers: "%n servers imported.".
QString importedLine(int count);

/// The import sheet's text under its title: where the servers come from and what becomes of
/// FileZilla's passwords (to the keyring; not imported because saving passwords is off; not
/// imported because no keyring runs), then the skipped sentence.
QString importSheetText(bool storePasswords, bool keyringRuns, int skipped);

/// Where a candidate came from, as its row says: "FileZilla" or "SSH config".
QString sourceLabel(ServerImport::Source source);

} // namespace wf::ServersSettingsRules
