#pragma once

#include "connector/CoworkTools.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// The server arguments of the assistant's server tools: a place on a server the app serves
/// itself (sftp, ftp, ftps), never a phone's. Pure over the URL; any thread.
class CoworkServerLocation
{
public:
    /// The URL a string value names, as parsed. Refused with "That is not a server location.
    /// Use a url from list_servers or list_server_folder." when the value is no string, does not
    /// parse, is not served in the app, is a phone's, or its path holds ".", ".." or an empty
    /// segment: a path like "/dir/.." or "//" names another folder than the one it spells,
    /// and a deletion or rename there would land on the folder above or the whole server.
    static CoworkExpected<QUrl> parse(const CoworkValue *value);
    /// parse() of the string itself.
    static CoworkExpected<QUrl> parse(const QString &text);
    /// The refusal's text.
    static QString refusal();

    /// Whether the URL names the top of its server: the path is empty or "/" once trailing
    /// slashes are trimmed.
    static bool isRoot(const QUrl &url);
    /// The last component of the path, a trailing slash ignored.
    static QString name(const QUrl &url);
    /// The folder that holds the URL's item, on the same server.
    static QUrl parent(const QUrl &url);
    /// The URL of `name` inside the folder `folder`.
    static QUrl child(const QUrl &folder, const QString &name);
    /// The server as a person reads it in a question: the host, an IPv6 address in brackets;
    /// empty for a URL without one.
    static QString hostLabel(const QUrl &url);
};

} // namespace wf
