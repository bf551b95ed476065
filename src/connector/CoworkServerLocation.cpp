#include "connector/CoworkServerLocation.h"

#include "model/locations/RemoteUrl.h"

namespace wf {

namespace {

/// The path without its one trailing slash (a folder's URL may carry one).
QString trimmedPath(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString CoworkServerLocation::refusal()
{
    return QStringLiteral("That is not a server location. Use a url from list_servers or list_server_folder.");
}

CoworkExpected<QUrl> CoworkServerLocation::parse(const CoworkValue *value)
{
    if (!value || !value->isString())
        return std::unexpected(CoworkError{refusal()});
    return parse(value->string());
}

CoworkExpected<QUrl> CoworkServerLocation::parse(const QString &text)
{
    // Tolerant, as a person types it: a space reads as "%20". The path is checked decoded below.
    const QUrl url(text, QUrl::TolerantMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative() || !isInAppRemote(url) || isDeviceLocation(url))
        return std::unexpected(CoworkError{refusal()});
    // Decoded, so that "%2E%2E" and "%2F" are seen for what the server reads.
    QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty() || path == u"/")
        return url;
    if (!path.startsWith(QLatin1Char('/')))
        return std::unexpected(CoworkError{refusal()});
    path.remove(0, 1);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return std::unexpected(CoworkError{refusal()});
    }
    return url;
}

bool CoworkServerLocation::isRoot(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.isEmpty();
}

QString CoworkServerLocation::name(const QUrl &url)
{
    const QString path = trimmedPath(url);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QUrl CoworkServerLocation::parent(const QUrl &url)
{
    const QString path = trimmedPath(url);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QUrl folder = url;
    folder.setPath(slash <= 0 ? QStringLiteral("/") : path.left(slash), QUrl::DecodedMode);
    return folder;
}

QUrl CoworkServerLocation::child(const QUrl &folder, const QString &name)
{
    QString path = trimmedPath(folder);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QUrl url = folder;
    url.setPath(path + name, QUrl::DecodedMode);
    return url;
}

QString CoworkServerLocation::hostLabel(const QUrl &url) { return url.host().isEmpty() ? QString() : bracketedHost(url); }

} // namespace wf
