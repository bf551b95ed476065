#include "remote/ServersSettingsRules.h"

#include "platform/ByteCountFormatter.h"

#include <QtCore/QCoreApplication>

namespace wf::ServersSettingsRules {

namespace {

QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("ServersSettings", text, comment, n);
}

} // namespace

const QList<Group> &groups()
{
    static const QList<Group> built = [] {
        return QList<Group>{
            //: Servers settings: the group of SFTP servers
            {tr("SFTP · SSH File Transfer"), {RemoteScheme::sftp}},
            //: Servers settings: the group of FTPS servers
            {tr("FTPS · FTP over TLS"), {RemoteScheme::ftps}},
            //: Servers settings: the group of plain FTP servers
            {tr("FTP · Plain (use FTPS when possible)"), {RemoteScheme::ftp}},
            //: Servers settings: the group of SMB shares
            {tr("SMB · Windows & NAS shares"), {RemoteScheme::smb}},
            //: Servers settings: the group of WebDAV shares, plain and over TLS
            {tr("WebDAV / DAVS"), {RemoteScheme::webdav, RemoteScheme::davs}},
        };
    }();
    return built;
}

QList<GroupedServers> groupedServers(const QList<RemoteConnection> &servers)
{
    QList<GroupedServers> shown;
    for (const Group &group : groups()) {
        GroupedServers block{group.title, {}};
        for (const RemoteConnection &server : servers) {
            if (group.schemes.contains(server.scheme))
                block.servers.append(server);
        }
        if (!block.servers.isEmpty())
            shown.append(block);
    }
    return shown;
}

const QList<qint64> &speedLimitChoices()
{
    static const QList<qint64> choices{0, 100'000, 250'000, 500'000, 1'000'000, 2'000'000, 5'000'000, 10'000'000};
    return choices;
}

QString speedLimitLabel(qint64 bytesPerSecond)
{
    if (bytesPerSecond <= 0)
        //: Servers settings: the speed limit menu's choice of no limit
        return tr("No limit");
    //: Servers settings: a speed limit; the placeholder is a size such as "500 KB"
    return tr("%1/s").arg(platform::formattedByteCount(bytesPerSecond));
}

const QList<qint64> &parallelTransferChoices()
{
    static const QList<qint64> choices{1, 2, 3, 4, 5, 6};
    return choices;
}

QString keyringSubtitle(bool keyringRuns)
{
    if (keyringRuns)
        //: Servers settings: where saved passwords are kept while a keyring runs
        return tr("Encrypted by your desktop's keyring. Never written to disk in plain text.");
    //: Servers settings: why no password is saved
    return tr("No keyring is running, so passwords aren't saved. Start GNOME Keyring or KWallet to save them.");
}

QString skippedSentence(int skipped)
{
    if (skipped <= 0)
        return {};
    // English has its singular here; other languages take their plural forms from %n.
    if (skipped == 1)
        //: Import: one entry of FileZilla or the SSH config left out
        return u' ' + tr("Skipped 1 entry whose address can't be used.");
    //: Import: entries of FileZilla or the SSH config left out; %n is their number
    return u' ' + tr("Skipped %n entries whose address can't be used.", nullptr, skipped);
}

QString nothingNewLine(int skipped)
{
    //: Servers settings: an import found no server that is not saved yet
    return tr("No new servers found in FileZilla or your SSH config.") + skippedSentence(skipped);
}

QString importedLine(int count)
{
    if (count == 1)
        //: Servers settings: after an import that saved one server
        return tr("1 server imported.");
    //: Servers settings: after an import; %n is the number of servers saved
    return tr("%n servers imported.", nullptr, count);
}

QString importSheetText(bool storePasswords, bool keyringRuns, int skipped)
{
    QString text;
    if (!storePasswords)
        //: Import sheet: passwords are not brought over while saving passwords is off
        text = tr("Found in FileZilla and your SSH config. Passwords saved in FileZilla are not imported, because saving passwords is off.");
    else if (!keyringRuns)
        //: Import sheet: passwords are not brought over without a keyring
        text = tr("Found in FileZilla and your SSH config. Passwords saved in FileZilla are not imported: no keyring is running.");
    else
        //: Import sheet: where the servers come from and where FileZilla's passwords go
        text = tr("Found in FileZilla and your SSH config. Passwords saved in FileZilla go to your keyring.");
    return text + skippedSentence(skipped);
}

QString sourceLabel(ServerImport::Source source)
{
    if (source == ServerImport::Source::fileZilla)
        return QStringLiteral("FileZilla");
    //: Import sheet: a server found in the SSH client's configuration
    return tr("SSH config");
}

} // namespace wf::ServersSettingsRules
