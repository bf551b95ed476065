#include "remote/ServerImportCheck.h"

#include "model/locations/HostInput.h"

namespace wf::ServerImport {

namespace {

bool holdsControl(QStringView text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool holdsSpace(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

bool usableHost(const QString &host)
{
    if (host.isEmpty() || host.size() > kMaxHostLength || host.startsWith(u'-') || holdsControl(host) || holdsSpace(host))
        return false;
    const std::optional<RemoteConnection::HostInput> read = RemoteConnection::HostInput::parse(host);
    return read && !read->host.isEmpty() && !read->user && !read->port && !read->password && !read->path && read->host == host;
}

bool usableField(const std::optional<QString> &field)
{
    return !field || (field->size() <= kMaxFieldLength && !holdsControl(*field));
}

} // namespace

QString cleanedName(const QString &name)
{
    QString clean;
    clean.reserve(std::min(name.size(), kMaxNameLength + 1));
    for (const QChar c : name) {
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    if (clean.size() > kMaxNameLength) {
        // Never half of a surrogate pair at the cut.
        qsizetype cut = kMaxNameLength;
        if (clean.at(cut - 1).isHighSurrogate())
            --cut;
        clean = clean.first(cut) + u'…';
    }
    return clean;
}

std::optional<Candidate> checked(const Candidate &candidate)
{
    const RemoteConnection &connection = candidate.site.connection;
    if (!usableHost(connection.host))
        return std::nullopt;
    if (connection.port && (*connection.port < 1 || *connection.port > 65535))
        return std::nullopt;
    if (!usableField(connection.user) || !usableField(connection.privateKeyPath))
        return std::nullopt;
    if (!connection.path.startsWith(u'/') || holdsControl(connection.path))
        return std::nullopt;
    Candidate usable = candidate;
    usable.site.connection.name = cleanedName(connection.name);
    return usable;
}

} // namespace wf::ServerImport
