/*
 * Answers whether a server's host key or certificate fingerprint is trusted, and changes the lists
 * behind those answers. Questions read the file afresh under one mutex and compare exact host
 * text; trust for one attempt sits in memory and is looked at before the file. Changes load, edit
 * and replace the whole file within a single hold of that mutex, and stop when the load fails, so
 * a list that could not be read is not overwritten by a shorter one. Only hostKeyState() also
 * consults the person's OpenSSH files, with their pattern and hash matching.
 */
#include "remote/TrustStore.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

WF_DEFINE_LOG(lcTrust, "trust")

namespace wf {
namespace {

// Both files share one lock: a client's thread and the GUI thread may trust at once, and a save
// that read before the other's change would drop it.
std::mutex &trustMutex()
{
    // Not recursive: a method that holds it must not call another that locks. readCertificates(),
    // loadCertificatesForChange() and saveCertificates() take no lock themselves and rely on the
    // caller's.
    static std::mutex mutex;
    return mutex;
}

QByteArray native(const QString &path)
{
    // A path without a native form becomes empty; open() then fails with ENOENT, which readAll()
    // treats as a missing file.
    return platform::nativePath(path).value_or(QByteArray());
}

QString hostText(const QString &host)
{
    // "[::1]" becomes "::1", so both spellings share one entry. "[]" becomes an empty name, which
    // the trusting and replacing methods refuse.
    if (host.size() >= 2 && host.startsWith(u'[') && host.endsWith(u']'))
        return host.mid(1, host.size() - 2);
    return host;
}

enum class Links { refuse, follow };

// The whole file, or nothing when there is none; a read failure other than "missing" is an error.
// Our own files are never links; the person's own OpenSSH files may be (a dotfiles checkout, a
// distribution that links /etc/ssh/ssh_known_hosts), and we only read them.
std::optional<QByteArray> readAll(const QString &path, bool *failed = nullptr, Links links = Links::refuse)
{
    if (failed)
        *failed = false;
    // With O_NOFOLLOW a link as the last path component fails with ELOOP, so it counts as a failed
    // read and not as a missing file.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (failed && errno != ENOENT)
            *failed = true;
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes read so far are dropped: a partial list would pass for the whole one, and a change
        // would write it back cut short.
        if (got < 0) {
            if (failed)
                *failed = true;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    // An empty file gives an empty array, not nullopt, so it stays distinct from a missing one.
    return bytes;
}

// A new private file beside the old one, renamed over it: a reader sees the old list or the new
// one, never none, and a failed write leaves the old list as it was.
bool replaceFile(const QString &path, const QByteArray &contents)
{
    // A false from ensurePrivateDir() ends the save only when the folder does not exist either.
    if (!platform::ensurePrivateDir(QFileInfo(path).absolutePath(), 0700) && !QFileInfo(path).absoluteDir().exists())
        return false;
    // In the same folder, because rename() cannot cross file systems. mkostemp() fills in the X's
    // in place, so this buffer then holds the real name for rename() and unlink().
    QByteArray temporary = native(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcTrust) << "cannot write" << path << ::strerror(errno);
        return false;
    }
    bool written = ::fchmod(fd, 0600) == 0;
    // write() may take less than it was given: if 10000 of 16000 bytes go out, the next round
    // starts at offset 10000 with 6000 left.
    for (qsizetype done = 0; written && done < contents.size();) {
        const ssize_t put = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            written = false;
        else
            done += put;
    }
    // Flushed before the rename, or a crash could leave the new name pointing at data that never
    // reached the disk.
    written = written && ::fsync(fd) == 0;
    // close() stands first so that it runs even when an earlier step failed; its own error counts
    // too.
    written = ::close(fd) == 0 && written;
    // After a failed write the rename is not attempted, and the old list stays in place.
    if (!written || ::rename(temporary.constData(), native(path).constData()) != 0) {
        qCWarning(lcTrust) << "cannot write" << path << ::strerror(errno);
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

// ---- known_hosts ---------------------------------------------------------------------------

struct KnownHostLine {
    QByteArray marker; // "@revoked", "@cert-authority" or empty
    QByteArray hosts;
    HostKey key;
};

// The fields of a key line, or nothing for a comment, a blank or a line that does not parse
// (kept as it stands when we rewrite the file).
std::optional<KnownHostLine> parseLine(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#'))
        return std::nullopt;
    // simplified() turns tabs and runs of spaces into single spaces, so split() yields no empty
    // fields.
    QList<QByteArray> fields = trimmed.simplified().split(' ');
    KnownHostLine parsed;
    // Taking the marker out puts hosts, key type and base64 key at indexes 0, 1 and 2 with or
    // without one. Further fields are the line's comment and are ignored.
    if (fields.front().startsWith('@'))
        parsed.marker = fields.takeFirst();
    if (fields.size() < 3)
        return std::nullopt;
    // Strict decoding: the lenient form skips bad characters and would turn a damaged line into
    // some other key.
    const auto blob = QByteArray::fromBase64Encoding(fields[2], QByteArray::AbortOnBase64DecodingErrors);
    if (!blob || (*blob).isEmpty())
        return std::nullopt;
    parsed.hosts = fields[0];
    parsed.key = HostKey{QString::fromLatin1(fields[1]), *blob};
    return parsed;
}

QList<QByteArray> linesOf(const QByteArray &bytes)
{
    // "a\nb\n" splits into "a", "b" and "". Without dropping that last piece, each rewrite, which
    // ends every line with "\n", would add a blank line.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Our own lines name one host exactly as the connection wrote it.
bool namesExactly(const KnownHostLine &line, const QString &host)
{
    // Requiring an empty marker keeps "@revoked" and "@cert-authority" lines in the file when a
    // host's keys are forgotten or replaced.
    return line.marker.isEmpty() && line.hosts == host.toUtf8();
}

// Works without recursion by going back only to the latest "*". For "*.b" and "x.a.b" the star
// first takes nothing, then "x", then "x." and "x.a" as the rest fails to fit, until ".b" matches
// the end.
bool globMatches(QByteArrayView pattern, QByteArrayView text)
{
    // OpenSSH's match_pattern: "*" any run, "?" one character, case folded by the caller.
    qsizetype p = 0, t = 0, star = -1, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star starts with an empty run; resume marks where the text after that run
            // begins.
            star = p++;
            resume = t;
        } else if (star >= 0) {
            // Mismatch after a star: let it swallow one more character and retry the pattern just
            // behind it.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars, which may stand for nothing, can remain: "ab*" matches
    // "ab", "ab?" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

QByteArray sha1(const QByteArray &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha1(), nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

// RFC 2104 over SHA-1, the hash OpenSSH's hashed names use.
QByteArray hmacSha1(QByteArray key, const QByteArray &message)
{
    // SHA-1 works on 64-byte blocks. A longer key is hashed to 20 bytes first, then any key is
    // filled with zeros to 64; a 20-byte salt gets 44 of them.
    constexpr int kBlock = 64;
    if (key.size() > kBlock)
        key = sha1(key);
    key.resize(kBlock, '\0');
    QByteArray inner(kBlock, '\0'), outer(kBlock, '\0');
    for (int i = 0; i < kBlock; ++i) {
        inner[i] = char(key[i] ^ 0x36);
        outer[i] = char(key[i] ^ 0x5c);
    }
    return sha1(outer + sha1(inner + message));
}

bool hashedNameMatches(const QByteArray &entry, const QByteArray &name)
{
    // "|1|<base64 salt>|<base64 HMAC-SHA1(salt, name)>"
    const QList<QByteArray> parts = entry.split('|');
    // The leading "|" makes the first part empty, so a well-formed entry has exactly four parts:
    // "", "1", salt and hash.
    if (parts.size() != 4 || !parts[0].isEmpty() || parts[1] != "1")
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash)
        return false;
    return hmacSha1(*salt, name) == *hash;
}

// OpenSSH's host matching of a line in the person's own files: a hashed name, or a comma list of
// patterns where one negated match rules the line out.
bool patternsMatch(const QByteArray &hosts, const QByteArray &name)
{
    // ssh folds the name it looks up to lower case, hashed or not.
    const QByteArray folded = name.toLower();
    // A hashed entry stands for one name and is compared whole; commas, wildcards and "!" have no
    // meaning in it.
    if (hosts.startsWith('|'))
        return hashedNameMatches(hosts, folded);
    bool matched = false;
    // A match does not end the loop, since a later negation can still overrule it:
    // "*.example.org,!old.example.org" first matches "old.example.org" and then rejects it. A list
    // with only negations matches nothing.
    for (const QByteArray &pattern : hosts.split(',')) {
        if (pattern.startsWith('!')) {
            if (globMatches(pattern.mid(1).toLower(), folded))
                return false;
        } else if (globMatches(pattern.toLower(), folded)) {
            matched = true;
        }
    }
    return matched;
}

/// One attempt's trust, by host; under trustMutex().
struct AttemptTrust {
    // Keyed by hostText(), like the stored lists.
    QHash<QString, QList<HostKey>> keys;
    QHash<QString, QStringList> certificates;
};

AttemptTrust &attemptTrust()
{
    static AttemptTrust trust;
    return trust;
}

// Facts gathered from matching lines, kept apart because several can hold at once: a host with two
// stored keys sets both listed and other for either of them. The callers weigh them, with revoked
// above listed and listed above other.
struct Verdict {
    bool listed = false;
    bool other = false;
    bool revoked = false;
};

// Only ever sets flags in the verdict, so it can run over several files in turn and add up what
// they say. The names callback decides which lines concern the host.
void judge(const QByteArray &bytes, const std::function<bool(const KnownHostLine &)> &names, const HostKey &key, Verdict &verdict)
{
    for (const QByteArray &raw : linesOf(bytes)) {
        const std::optional<KnownHostLine> line = parseLine(raw);
        // An authority line carries the signer's key, not the host's; counting it would set other
        // for an unchanged host.
        if (!line || line->marker == "@cert-authority" || !names(*line))
            continue;
        if (line->marker == "@revoked") {
            // A revoked line for a different key says nothing about this one, so it does not set
            // other.
            verdict.revoked = verdict.revoked || line->key == key;
            continue;
        }
        if (!line->marker.isEmpty())
            continue;
        if (line->key == key)
            verdict.listed = true;
        else
            verdict.other = true;
    }
}

QStringList personalKnownHostsFiles()
{
    return {QDir::homePath() + QStringLiteral("/.ssh/known_hosts"), QStringLiteral("/etc/ssh/ssh_known_hosts")};
}

// ---- trusted_certificates.json -------------------------------------------------------------

// The table, or nothing when the file holds something else than an object of string lists.
std::optional<QJsonObject> decodeCertificates(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // One entry of the wrong shape rejects the whole table, as {"a":["x"],"b":5} does. Skipping
    // just "b" would lose it at the next save.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isArray())
            return std::nullopt;
        for (const QJsonValue &entry : it->toArray())
            if (!entry.isString())
                return std::nullopt;
    }
    return object;
}

QJsonObject readCertificates()
{
    // For questions only: a missing, unreadable or malformed file all become an empty table, so
    // nothing stored counts as trusted. Changes must use loadCertificatesForChange(), which tells
    // these cases apart.
    const std::optional<QByteArray> bytes = readAll(TrustStore::certificatesPath());
    if (!bytes)
        return {};
    return decodeCertificates(*bytes).value_or(QJsonObject());
}

// Loads the table for a change. A file we cannot read is kept once beside it before anything
// new replaces it, so the person's trusts can still be recovered by hand.
std::optional<QJsonObject> loadCertificatesForChange()
{
    bool failed = false;
    const std::optional<QByteArray> bytes = readAll(TrustStore::certificatesPath(), &failed);
    // The contents are unknown here, so the change is given up; a missing file, by contrast,
    // starts an empty table.
    if (failed)
        return std::nullopt;
    if (!bytes)
        return QJsonObject();
    if (const std::optional<QJsonObject> table = decodeCertificates(*bytes))
        return table;
    const QString aside = TrustStore::certificatesPath() + QStringLiteral(".unreadable");
    // A copy already set aside is left as it is, and the change goes on with an empty table.
    if (!platform::existsWithoutFollowingLinks(aside)) {
        // Without the copy the caller's save would destroy the only record of the old contents, so
        // the change is refused.
        if (!replaceFile(aside, *bytes))
            return std::nullopt;
        qCWarning(lcTrust) << "kept an unreadable certificate list as" << aside;
    }
    return QJsonObject();
}

bool saveCertificates(const QJsonObject &table)
{
    return replaceFile(TrustStore::certificatesPath(), QJsonDocument(table).toJson(QJsonDocument::Indented));
}

} // namespace

QString TrustStore::hostKeysPath()
{
    return platform::dataDir() + QStringLiteral("/known_hosts");
}

QString TrustStore::certificatesPath()
{
    return platform::dataDir() + QStringLiteral("/trusted_certificates.json");
}

bool TrustStore::isHostKeyTrusted(const QString &host, const HostKey &key)
{
    const QString name = hostText(host);
    std::lock_guard lock(trustMutex());
    // value() returns an empty list for an unknown host without adding an entry, as operator[]
    // would.
    if (attemptTrust().keys.value(name).contains(key))
        return true;
    Verdict verdict;
    // Compares the host field alone, not through namesExactly(), so that "@revoked" lines in our
    // own file reach judge() as well.
    judge(readAll(hostKeysPath()).value_or(QByteArray()), [&](const KnownHostLine &line) { return line.hosts == name.toUtf8(); }, key,
          verdict);
    return verdict.listed && !verdict.revoked;
}

bool TrustStore::hasTrustedHostKey(const QString &host)
{
    const QString name = hostText(host);
    std::lock_guard lock(trustMutex());
    // Only unmarked lines of our own file count; keys trusted for one attempt and the OpenSSH
    // files do not.
    for (const QByteArray &raw : linesOf(readAll(hostKeysPath()).value_or(QByteArray())))
        if (const auto line = parseLine(raw); line && namesExactly(*line, name))
            return true;
    return false;
}

bool TrustStore::trustHostKey(const QString &host, const HostKey &key)
{
    const QString name = hostText(host);
    // Each of these would break the line when read back: a space shifts the fields, a comma makes
    // two hosts, a leading "#" makes a comment, and a line with an empty key does not parse.
    if (name.isEmpty() || name.contains(QRegularExpression(QStringLiteral("[\\s,#]"))) || key.type.isEmpty()
        || key.type.contains(QRegularExpression(QStringLiteral("\\s"))) || key.blob.isEmpty())
        return false;
    std::lock_guard lock(trustMutex());
    bool failed = false;
    QByteArray bytes = readAll(hostKeysPath(), &failed).value_or(QByteArray());
    // A missing file leaves failed false and starts a new list; any other read error stops here,
    // before the list could be replaced by this one line.
    if (failed)
        return false;
    // Only the same key ends the call. A different key for the host is added beside the old one;
    // replaceHostKeys() is the way to swap them.
    for (const QByteArray &raw : linesOf(bytes))
        if (const auto line = parseLine(raw); line && namesExactly(*line, name) && line->key == key)
            return true;
    // A last line without its newline would otherwise run into the new one and spoil both.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes.append('\n');
    bytes += name.toUtf8() + ' ' + key.type.toLatin1() + ' ' + key.blob.toBase64() + '\n';
    return replaceFile(hostKeysPath(), bytes);
}

bool TrustStore::forgetHostKeys(const QString &host)
{
    const QString name = hostText(host);
    std::lock_guard lock(trustMutex());
    bool failed = false;
    const std::optional<QByteArray> bytes = readAll(hostKeysPath(), &failed);
    // No file means nothing to forget, which is success; a failed read is not.
    if (!bytes)
        return !failed;
    QByteArray kept;
    bool dropped = false;
    for (const QByteArray &raw : linesOf(*bytes)) {
        if (const auto line = parseLine(raw); line && namesExactly(*line, name)) {
            dropped = true;
            continue;
        }
        // Lines are copied raw, so comments and lines that do not parse survive the rewrite.
        kept += raw + '\n';
    }
    return !dropped || replaceFile(hostKeysPath(), kept);
}

HostKeyState TrustStore::hostKeyState(const QString &host, int port, const HostKey &key)
{
    const QString name = hostText(host);
    // OpenSSH looks up "[host]:port" for any other port than 22, and the plain name for 22.
    const QByteArray lookup = port == 22 || port <= 0 ? name.toUtf8() : QStringLiteral("[%1]:%2").arg(name).arg(port).toUtf8();
    Verdict verdict;
    {
        // The lock covers the memory list and our own file; the OpenSSH files below are never
        // written here and are read outside it.
        std::lock_guard lock(trustMutex());
        if (attemptTrust().keys.value(name).contains(key))
            return HostKeyState::trusted;
        // Uses the plain name, not lookup, because our own lines carry no port.
        judge(readAll(hostKeysPath()).value_or(QByteArray()), [&](const KnownHostLine &line) { return line.hosts == name.toUtf8(); },
              key, verdict);
    }
    // Adds to the same verdict, so a revocation found here overrules a listing in our own file.
    for (const QString &path : personalKnownHostsFiles())
        judge(readAll(path, nullptr, Links::follow).value_or(QByteArray()),
              [&](const KnownHostLine &line) { return patternsMatch(line.hosts, lookup); }, key, verdict);
    // Tested before other: a host may have several keys, and one match is enough.
    if (verdict.listed && !verdict.revoked)
        return HostKeyState::trusted;
    // A key that is only revoked, with no other key listed, also ends here and not as unknown.
    if (verdict.other || verdict.revoked)
        return HostKeyState::changed;
    return HostKeyState::unknown;
}

bool TrustStore::isCertificateTrusted(const QString &host, const QString &fingerprint)
{
    std::lock_guard lock(trustMutex());
    if (attemptTrust().certificates.value(hostText(host)).contains(fingerprint))
        return true;
    // An unknown host yields an empty array and so false. Fingerprints are compared as exact text,
    // so case and colons must be as certificateFingerprint() writes them.
    return readCertificates().value(hostText(host)).toArray().contains(fingerprint);
}

bool TrustStore::hasTrustedCertificate(const QString &host)
{
    std::lock_guard lock(trustMutex());
    return !readCertificates().value(hostText(host)).toArray().isEmpty();
}

bool TrustStore::trustCertificate(const QString &host, const QString &fingerprint)
{
    const QString name = hostText(host);
    if (name.isEmpty() || fingerprint.isEmpty())
        return false;
    std::lock_guard lock(trustMutex());
    std::optional<QJsonObject> table = loadCertificatesForChange();
    if (!table)
        return false;
    // A copy, empty for a new host; the table changes only through the insert() below.
    QJsonArray list = table->value(name).toArray();
    if (list.contains(fingerprint))
        return true;
    list.append(fingerprint);
    table->insert(name, list);
    return saveCertificates(*table);
}

bool TrustStore::forgetCertificates(const QString &host)
{
    const QString name = hostText(host);
    std::lock_guard lock(trustMutex());
    std::optional<QJsonObject> table = loadCertificatesForChange();
    if (!table)
        return false;
    // Nothing stored for the host is success, without a write.
    if (!table->contains(name))
        return true;
    table->remove(name);
    return saveCertificates(*table);
}

bool TrustStore::replaceHostKeys(const QString &host, const HostKey &key)
{
    const QString name = hostText(host);
    if (name.isEmpty() || name.contains(QRegularExpression(QStringLiteral("[\\s,#]"))) || key.type.isEmpty()
        || key.type.contains(QRegularExpression(QStringLiteral("\\s"))) || key.blob.isEmpty())
        return false;
    std::lock_guard lock(trustMutex());
    bool failed = false;
    const QByteArray bytes = readAll(hostKeysPath(), &failed).value_or(QByteArray());
    if (failed)
        return false;
    QByteArray kept;
    for (const QByteArray &raw : linesOf(bytes)) {
        // Drops each unmarked line of the host, whatever its key type; the new key then goes to
        // the end. The file is rewritten even if that key was already the only one.
        if (const auto line = parseLine(raw); line && namesExactly(*line, name))
            continue;
        kept += raw + '\n';
    }
    kept += name.toUtf8() + ' ' + key.type.toLatin1() + ' ' + key.blob.toBase64() + '\n';
    return replaceFile(hostKeysPath(), kept);
}

bool TrustStore::replaceCertificates(const QString &host, const QString &fingerprint)
{
    const QString name = hostText(host);
    if (name.isEmpty() || fingerprint.isEmpty())
        return false;
    std::lock_guard lock(trustMutex());
    std::optional<QJsonObject> table = loadCertificatesForChange();
    if (!table)
        return false;
    // insert() overwrites the host's whole list, so only this fingerprint remains.
    table->insert(name, QJsonArray{fingerprint});
    return saveCertificates(*table);
}

void TrustStore::trustForThisAttempt(const QString &host, const HostKey &key)
{
    std::lock_guard lock(trustMutex());
    // operator[] creates the host's list on first use. The store is process-wide: questions from
    // other threads see the key too, until forgetForThisAttempt().
    QList<HostKey> &keys = attemptTrust().keys[hostText(host)];
    if (!keys.contains(key))
        keys.append(key);
}

void TrustStore::trustForThisAttempt(const QString &host, const QString &fingerprint)
{
    std::lock_guard lock(trustMutex());
    QStringList &fingerprints = attemptTrust().certificates[hostText(host)];
    if (!fingerprints.contains(fingerprint))
        fingerprints.append(fingerprint);
}

void TrustStore::forgetForThisAttempt(const QString &host)
{
    // Drops keys and certificates together under one lock; a host without entries is no error.
    std::lock_guard lock(trustMutex());
    attemptTrust().keys.remove(hostText(host));
    attemptTrust().certificates.remove(hostText(host));
}

} // namespace wf
