#include "remote/ServerImport.h"

#include "model/locations/HostInput.h"
#include "model/locations/ServerStore.h"
#include "platform/DecimalText.h"
#include "platform/FileSystemCalls.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "remote/ServerImportCheck.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>
#include <QtCore/QXmlStreamReader>

#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace wf::ServerImport {

namespace {

/// The text of UTF-8 bytes; none when they are not UTF-8.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool holdsControlCharacter(QStringView text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

/// The host of a server found in another tool's file, as a server record keeps it, or none when
/// it is no host a person could have typed: it must read as a host alone (no user, port or
/// path beside it, no white space) and hold no control character. A bare IPv6 address gets
/// its brackets, as every record keeps it, so that the record's session key is the one its
/// locations give.
std::optional<QString> importedHost(const QString &text)
{
    if (holdsControlCharacter(text))
        return std::nullopt;
    const std::optional<RemoteConnection::HostInput> read = RemoteConnection::HostInput::parse(text);
    if (!read || read->port || read->user || read->password || read->path)
        return std::nullopt;
    if (read->host != text.trimmed() && read->host != u'[' + text.trimmed() + u']')
        return std::nullopt;
    return read->host;
}

/// A port another tool's file names, as written (a number out of range is kept, so that the
/// check before saving leaves the entry out rather than send it to another port); none for the
/// scheme's standard port and for a field that is no number.
std::optional<int> importedPort(const QString &text, int standardPort)
{
    const std::optional<qint64> number = platform::decimalInteger(text);
    if (!number || *number == standardPort)
        return std::nullopt;
    return int(std::clamp<qint64>(*number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// Whether the texts of a record that name where and as whom it signs in, none of which a
/// person types with control characters, are free of them. A name is only shown: the check
/// before saving cleans it instead.
bool plainTexts(const RemoteConnection &connection)
{
    return !(connection.user && holdsControlCharacter(*connection.user))
        && !(connection.privateKeyPath && holdsControlCharacter(*connection.privateKeyPath));
}

/// Standard base64 with its padding, nothing else inside (no white space), read as UTF-8.
std::optional<QString> strictBase64Text(QStringView text)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    while (padding < 2 && text.at(text.size() - 1 - padding) == u'=')
        ++padding;
    for (const QChar c : text.first(text.size() - padding)) {
        const char16_t u = c.unicode();
        const bool inAlphabet = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'/';
        if (!inAlphabet)
            return std::nullopt;
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return utf8Text(*decoded);
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

bool isKeywordSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'=';
}

QStringView trimmed(QStringView text, const std::function<bool(QChar)> &trims)
{
    while (!text.isEmpty() && trims(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && trims(text.back()))
        text.chop(1);
    return text;
}

/// One "Host" block of an SSH configuration: its patterns and the first value of each keyword.
struct SSHBlock {
    QStringList patterns;
    QHash<QString, QString> values;
};

void emitSites(const SSHBlock &block, const std::function<bool(const QString &)> &fileExists, QList<Site> &sites, int &skipped)
{
    for (const QString &pattern : block.patterns) {
        if (pattern.contains(u'*') || pattern.contains(u'?') || pattern.contains(u'!'))
            continue;
        const std::optional<QString> host = importedHost(block.values.value(QStringLiteral("hostname"), pattern));
        if (!host) {
            ++skipped;
            continue;
        }
        Site site;
        RemoteConnection &connection = site.connection;
        connection.scheme = RemoteScheme::sftp;
        connection.host = *host;
        connection.port = importedPort(block.values.value(QStringLiteral("port")), 22);
        const QString user = block.values.value(QStringLiteral("user"), platform::loginName());
        if (!user.isEmpty())
            connection.user = user;
        connection.path = QStringLiteral("/");
        connection.name = pattern;
        if (const auto identity = block.values.constFind(QStringLiteral("identityfile")); identity != block.values.constEnd())
            connection.privateKeyPath = *identity;
        else if (const QString ed25519 = QStringLiteral("~/.ssh/id_ed25519"); fileExists(ed25519))
            connection.privateKeyPath = ed25519;
        else if (const QString rsa = QStringLiteral("~/.ssh/id_rsa"); fileExists(rsa))
            connection.privateKeyPath = rsa;
        connection.authMethod = connection.privateKeyPath ? RemoteAuthMethod::key : RemoteAuthMethod::password;
        if (plainTexts(connection))
            sites.append(site);
        else
            ++skipped;
    }
}

/// A file of another tool in the home folder, read whole when it is a small regular file.
std::optional<QByteArray> homeFile(const QString &home, const QString &relative)
{
    return platform::readRegularFile(QFile::encodeName(home + u'/' + relative), kMaxFileSize);
}

} // namespace

// ---- FileZilla --------------------------------------------------------------------------------

void FileZillaReader::elementStarted(QStringView name, const QXmlStreamAttributes &attributes)
{
    text.clear();
    if (name == u"Server") {
        fields = QHash<QString, QString>();
        passwordIsBase64 = false;
        passwordIsUnreadable = false;
    } else if (name == u"Pass") {
        const bool marked = attributes.hasAttribute(QStringLiteral("encoding"));
        passwordIsBase64 = marked && attributes.value(QStringLiteral("encoding")) == u"base64";
        passwordIsUnreadable = marked && !passwordIsBase64;
    }
}

void FileZillaReader::characters(QStringView data)
{
    text += data;
}

void FileZillaReader::elementEnded(QStringView name)
{
    if (!fields)
        return;
    if (name == u"Server") {
        if (std::optional<Site> site = makeSite(*fields))
            sites.append(std::move(*site));
        else
            ++skipped;
        fields.reset();
        return;
    }
    fields->insert(name.toString(), text.trimmed());
}

std::optional<Site> FileZillaReader::makeSite(const QHash<QString, QString> &fields) const
{
    const std::optional<QString> host = importedHost(fields.value(QStringLiteral("Host")));
    if (!host)
        return std::nullopt;
    Site site;
    RemoteConnection &connection = site.connection;
    const QString protocol = fields.value(QStringLiteral("Protocol"));
    connection.scheme = protocol == u"1" ? RemoteScheme::sftp
                        : protocol == u"3" || protocol == u"4" ? RemoteScheme::ftps
                                                                : RemoteScheme::ftp;
    connection.host = *host;
    connection.port = importedPort(fields.value(QStringLiteral("Port")), defaultPort(connection.scheme));
    if (const QString user = fields.value(QStringLiteral("User")); !user.isEmpty())
        connection.user = user;
    if (const QString key = fields.value(QStringLiteral("Keyfile")); !key.isEmpty())
        connection.privateKeyPath = key;
    const auto remoteDir = fields.constFind(QStringLiteral("RemoteDir"));
    connection.path = remoteDir == fields.constEnd() ? QStringLiteral("/") : decodeRemoteDir(*remoteDir);
    connection.name = fields.value(QStringLiteral("Name"));
    connection.authMethod = connection.scheme == RemoteScheme::sftp && connection.privateKeyPath ? RemoteAuthMethod::key
                                                                                                 : RemoteAuthMethod::password;
    connection.mountOnLaunch = false;
    if (!plainTexts(connection))
        return std::nullopt;
    if (const QString pass = fields.value(QStringLiteral("Pass")); !pass.isEmpty() && !passwordIsUnreadable)
        site.password = passwordIsBase64 ? strictBase64Text(pass) : std::optional(pass);
    return site;
}

QList<Site> FileZillaReader::read(const QByteArray &document, int *skipped)
{
    // Qt's reader never fetches an external entity, and its entity expansion limit stays on:
    // a document that expands entities without end stops with an error.
    QXmlStreamReader xml(document);
    xml.setNamespaceProcessing(false);
    FileZillaReader reader;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: reader.elementStarted(xml.qualifiedName(), xml.attributes()); break;
        case QXmlStreamReader::Characters: reader.characters(xml.text()); break;
        case QXmlStreamReader::EndElement: reader.elementEnded(xml.qualifiedName()); break;
        default: break;
        }
    }
    if (skipped)
        *skipped += reader.skipped;
    return reader.sites;
}

QString decodeRemoteDir(const QString &text)
{
    const QList<uint> chars = text.trimmed().toUcs4(); // FileZilla counts a segment's length in code points
    if (chars.size() < 2 || chars.at(0) != '1' || chars.at(1) != ' ')
        return QStringLiteral("/");
    qsizetype at = 0;
    auto readNumber = [&]() -> std::optional<qint64> {
        qsizetype end = at;
        while (end < chars.size() && chars.at(end) != ' ')
            ++end;
        const QString token = QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData() + at), end - at);
        const std::optional<qint64> number = platform::decimalInteger(token);
        if (number)
            at = end < chars.size() ? end + 1 : end;
        return number;
    };
    if (!readNumber())
        return QStringLiteral("/");
    if (readNumber() != 0)
        return QStringLiteral("/");
    QStringList segments;
    while (true) {
        const std::optional<qint64> length = readNumber();
        if (!length || *length <= 0 || *length > chars.size() - at)
            break;
        const QString segment = QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData() + at), qsizetype(*length));
        // A name from outside never leaves the tree it names, nor hides a second one.
        if (segment == u"." || segment == u".." || segment.contains(u'/') || segment.contains(QChar(0)))
            break;
        segments.append(segment);
        at += *length;
        if (at < chars.size() && chars.at(at) == ' ')
            ++at;
    }
    return u'/' + segments.join(u'/');
}

// ---- OpenSSH ----------------------------------------------------------------------------------

QList<Site> parseSSHConfig(const QString &text, const std::function<bool(const QString &path)> &fileExists, int *skipped)
{
    QList<Site> sites;
    int unusable = 0;
    SSHBlock block;
    bool inBlock = false; // not before the first "Host", nor inside a "Match" block
    auto close = [&] {
        if (inBlock)
            emitSites(block, fileExists, sites, unusable);
        inBlock = false;
        block = {};
    };
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        const QStringView line = trimmed(QStringView(text).mid(lineStart, i - lineStart), [](QChar c) { return c == u' ' || c == u'\t'; });
        lineStart = i + 1;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        qsizetype separator = 0;
        while (separator < line.size() && !isKeywordSeparator(line.at(separator)))
            ++separator;
        qsizetype valueStart = separator;
        while (valueStart < line.size() && isKeywordSeparator(line.at(valueStart)))
            ++valueStart;
        if (separator == 0 || valueStart == line.size())
            continue;
        const QString keyword = line.first(separator).toString().toLower();
        const QString value = trimmed(line.mid(valueStart), [](QChar c) { return isKeywordSeparator(c) || c == u'"'; }).toString();
        if (keyword == u"host") {
            close();
            block.patterns = value.split(u' ', Qt::SkipEmptyParts);
            inBlock = true;
        } else if (keyword == u"match") {
            close();
        } else if (inBlock && !value.isEmpty() && !block.values.contains(keyword)) {
            block.values.insert(keyword, value);
        }
    }
    close();
    if (skipped)
        *skipped += unusable;
    return sites;
}

bool keyFileExists(const QString &path)
{
    QString expanded = path;
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        expanded = platform::homeFolderPath() + path.mid(1);
    struct stat status {};
    return ::stat(QFile::encodeName(expanded).constData(), &status) == 0;
}

// ---- Candidates -------------------------------------------------------------------------------

Found find(const QSet<QString> &savedIDs)
{
    QSet<QString> seen = savedIDs;
    Found found;
    auto offer = [&](const QList<Site> &sites, Source source) {
        for (const Site &site : sites) {
            const std::optional<Candidate> usable = checked(Candidate{site, source});
            if (!usable) {
                ++found.skipped;
                continue;
            }
            const QString id = usable->id();
            if (seen.contains(id))
                continue;
            seen.insert(id);
            found.candidates.append(*usable);
        }
    };
    const QString home = platform::homeFolderPath();
    if (const std::optional<QByteArray> siteManager = homeFile(home, QStringLiteral(".config/filezilla/sitemanager.xml")))
        offer(FileZillaReader::read(*siteManager, &found.skipped), Source::fileZilla);
    if (const std::optional<QByteArray> sshConfig = homeFile(home, QStringLiteral(".ssh/config"))) {
        if (const std::optional<QString> text = utf8Text(*sshConfig))
            offer(parseSSHConfig(*text, keyFileExists, &found.skipped), Source::sshConfig);
    }
    return found;
}

QList<Candidate> candidates(const QSet<QString> &savedIDs)
{
    return find(savedIDs).candidates;
}

QFuture<Found> findCandidates(const ServerStore &store)
{
    QSet<QString> saved;
    for (const RemoteConnection &connection : store.connections())
        saved.insert(connection.id());
    return platform::ThreadPools::run(platform::ThreadPools::utility(), [saved] { return find(saved); });
}

void importChosen(ServerStore &store, const QList<Candidate> &chosen)
{
    for (const Candidate &candidate : chosen)
        store.save(candidate.site.connection, candidate.site.password, std::nullopt);
}

} // namespace wf::ServerImport
