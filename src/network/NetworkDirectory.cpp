/*
 * Merges four partial views of the SMB computers into one list for the Network page. computers()
 * reduces each host or name to a key with hostKey(), maps resolved hosts onto nearby names, and
 * collects one draft per key. The sources are applied in a fixed order (nearby, saved, mounted,
 * listed), and that order decides whose name, host and share spelling is kept. Drafts then become
 * sorted computers with a kind and a status. The hash functions and size text serve the resulting
 * values.
 */
#include "network/NetworkDirectory.h"

#include "platform/ByteCountFormatter.h"
#include "platform/Collation.h"

#include <QtCore/QCoreApplication>

#include <QtCore/QHashFunctions>

#include <algorithm>

namespace wf {

namespace {

// A line feed is a control character and not a blank here, so it survives trimming and makes
// isUsableName() refuse the text.
bool isBlank(QChar c)
{
    return c.category() == QChar::Separator_Space || c == u'\t';
}

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

bool before(const QString &a, const QString &b)
{
    return platform::localizedStandardCompare(a, b) < 0;
}

// A computer while the sources are being merged. Kind, status and share order are worked out only
// once the drafts are complete.
struct Draft {
    QString name;
    QString host;
    bool isYours = false;
    QHash<QString, NetworkShareEntry> shares; ///< by the share's name lower-cased
};

} // namespace

QString NetworkShareEntry::sizeText(bool compact) const
{
    if (!isMounted())
        //: Network page: a shared folder that is not mounted
        return QCoreApplication::translate("NetworkShareEntry", "Not connected");
    if (!free || !total || *total < 1)
        return QString();
    const QString freeText = platform::formattedByteCount(*free);
    const QString totalText = platform::formattedByteCount(*total);
    return compact
        //: Network page tile: free space, then the share's size
        ? QCoreApplication::translate("NetworkShareEntry", "%1 free / %2").arg(freeText, totalText)
        //: Network page row: free space, then the share's size
        : QCoreApplication::translate("NetworkShareEntry", "%1 free of %2").arg(freeText, totalText);
}

int NetworkComputer::connectedCount() const
{
    return int(std::ranges::count_if(shares, &NetworkShareEntry::isMounted));
}

size_t qHash(const NetworkShareEntry &entry, size_t seed)
{
    // An absent size hashes like -1 and an absent URL or id like an empty one. Equal entries still
    // hash equally, and operator== tells the rest apart.
    return qHashMulti(seed, entry.name, entry.mountURL.value_or(QUrl()), entry.free.value_or(-1), entry.total.value_or(-1),
                      entry.savedID.value_or(QString()));
}

size_t qHash(const NetworkComputer &computer, size_t seed)
{
    size_t hash = qHashMulti(seed, computer.id, computer.name, computer.host, int(computer.kind), computer.isYours,
                             int(computer.status.kind), computer.status.count);
    // Each share's hash seeds the next, so the order of the shares counts, as it does in
    // operator==.
    for (const NetworkShareEntry &share : computer.shares)
        hash = qHash(share, hash);
    return hash;
}

QString NetworkDirectory::hostKey(const QString &text)
{
    QString key = trimmedBlanks(text).toLower();
    // The final dot has to go before the suffix test: " NAS.local. " becomes "nas.local.", then
    // "nas.local", then "nas". In the other order ".local" would not be found at the end.
    if (key.endsWith(u'.'))
        key.chop(1);
    if (key.endsWith(QLatin1String(".local")))
        key.chop(6);
    return key;
}

bool NetworkDirectory::isUsableName(const QString &text)
{
    const QString trimmed = trimmedBlanks(text);
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return false;
    return std::ranges::none_of(trimmed, [](QChar c) { return c.isNull() || c.category() == QChar::Other_Control; });
}

NetworkComputer::Kind NetworkDirectory::kind(const QString &name, const QString &host)
{
    const QString lowerName = name.toLower();
    const auto nameHas = [&](std::initializer_list<const char *> words) {
        return std::ranges::any_of(words, [&](const char *word) { return lowerName.contains(QLatin1String(word)); });
    };
    // The laptop words are tested first, so "Notebook Server" is a laptop.
    if (nameHas({"macbook", "laptop", "notebook"}))
        return NetworkComputer::Kind::laptop;
    if (nameHas({"nas", "synology", "qnap", "server", "diskstation", "truenas", "unraid"}))
        return NetworkComputer::Kind::server;
    const QString lowerHost = host.toLower();
    if (lowerHost.contains(u'.') && !lowerHost.endsWith(QLatin1String(".local"))
        && std::ranges::any_of(lowerHost, [](QChar c) { return c.isLetter(); }))
        return NetworkComputer::Kind::server;
    return NetworkComputer::Kind::desktop;
}

QList<NetworkComputer> NetworkDirectory::computers(const Input &input)
{
    // A mount or a saved share reached by a nearby computer's resolved host joins that computer.
    QHash<QString, QString> aliases;
    // With a nearby "Office" resolved to "office-pc.local", the map holds "office-pc" → "office",
    // and a share saved under "OFFICE-PC" lands on the same computer. It is filled completely
    // before the first lookup, so the order of the nearby entries does not split a computer.
    for (const Nearby &nearby : input.nearby) {
        if (isUsableName(nearby.name) && nearby.host && !nearby.host->isEmpty())
            aliases.insert(hostKey(*nearby.host), hostKey(nearby.name));
    }
    const auto canonical = [&](const QString &text) {
        const QString key = hostKey(text);
        return aliases.value(key, key);
    };

    QHash<QString, Draft> drafts;
    QStringList order;
    // Finds or creates the draft for an id. The text gives name and host only on creation, so a
    // saved or mounted host never renames a computer found nearby. The reference points into the
    // hash and may dangle after the next insertion; use it before calling this again.
    const auto draftFor = [&](const QString &id, const QString &nameAndHost) -> Draft & {
        auto found = drafts.find(id);
        if (found == drafts.end()) {
            // Remembers first appearance, because the hash has no order of its own and the stable
            // sort at the end relies on a repeatable one.
            order << id;
            found = drafts.insert(id, Draft{nameAndHost, nameAndHost, false, {}});
        }
        return *found;
    };

    for (const Nearby &nearby : input.nearby) {
        if (!isUsableName(nearby.name))
            continue;
        Draft &draft = draftFor(canonical(nearby.name), nearby.name);
        draft.name = nearby.name;
        if (nearby.host && !nearby.host->isEmpty())
            draft.host = *nearby.host;
    }
    for (const Saved &saved : input.saved) {
        if (saved.host.isEmpty() || !isUsableName(saved.host))
            continue;
        Draft &draft = draftFor(canonical(saved.host), saved.host);
        // Set before the share is looked at: a saved server that names no share still marks its
        // computer as the person's.
        draft.isYours = true;
        if (saved.share.isEmpty())
            continue;
        // The subscript creates a blank entry when the share is new, so an empty name means nobody
        // has spelled it yet. The first spelling and the first saved id win; "Media" and "media"
        // are one share.
        NetworkShareEntry &entry = draft.shares[saved.share.toLower()];
        if (entry.name.isEmpty())
            entry.name = saved.share;
        if (!entry.savedID)
            entry.savedID = saved.id;
    }
    for (const Mounted &mounted : input.mounted) {
        // A mount whose source gives no host stands as a computer under its share's name.
        const QString reached = mounted.host.value_or(mounted.name);
        if (!isUsableName(reached) || !isUsableName(mounted.name))
            continue;
        Draft &draft = draftFor(canonical(reached), reached);
        draft.isYours = true;
        NetworkShareEntry &entry = draft.shares[mounted.name.toLower()];
        if (entry.name.isEmpty())
            entry.name = mounted.name;
        // Unlike the name, these are overwritten: of two mounts of one share, the later one
        // supplies the URL and sizes.
        entry.mountURL = mounted.url;
        entry.free = mounted.free;
        entry.total = mounted.total;
    }
    for (auto listed = input.listed.cbegin(); listed != input.listed.cend(); ++listed) {
        // A listing only adds to computers already known, and its key must be the id after
        // aliasing. Shares already present keep their mount and saved id.
        const auto draft = drafts.find(listed.key());
        if (draft == drafts.end())
            continue;
        for (const QString &name : listed.value()) {
            if (!draft->shares.contains(name.toLower()))
                draft->shares.insert(name.toLower(), NetworkShareEntry{name, {}, {}, {}, {}});
        }
    }

    QList<NetworkComputer> computers;
    for (const QString &id : std::as_const(order)) {
        const Draft &draft = drafts.value(id);
        QList<NetworkShareEntry> shares = draft.shares.values();
        // Names that compare equal go by their code points, so one input gives one list.
        std::ranges::sort(shares, [](const NetworkShareEntry &a, const NetworkShareEntry &b) {
            const std::weak_ordering order = platform::localizedStandardCompare(a.name, b.name);
            return order != 0 ? order < 0 : a.name < b.name;
        });
        const int mounted = int(std::ranges::count_if(shares, &NetworkShareEntry::isMounted));
        // The first match wins: connecting hides existing mounts, and a mounted share outweighs a
        // failed contact, so an unreachable computer with two mounts shows as connected(2).
        NetworkComputer::Status status = input.connecting.contains(id) ? NetworkComputer::Status::connecting()
            : mounted > 0                                               ? NetworkComputer::Status::connected(mounted)
            : input.unreachable.contains(id)                            ? NetworkComputer::Status::unavailable()
                                                                        : NetworkComputer::Status::idle();
        computers.append({id, draft.name, draft.host, kind(draft.name, draft.host), draft.isYours, std::move(shares), status});
    }
    std::ranges::stable_sort(computers, [](const NetworkComputer &a, const NetworkComputer &b) { return before(a.name, b.name); });
    return computers;
}

} // namespace wf
