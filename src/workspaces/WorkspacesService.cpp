/*
 * Keeps the list of saved workspaces in memory and stores it as one JSON array in the settings
 * store. load() reads the array record by record, so that a damaged one does not cost the rest,
 * and save() merges the list with what the store holds at that moment. The merge needs three
 * lists: the one last seen in the store (m_stored), the one edited here (m_workspaces) and the
 * current stored one. The editing methods change m_workspaces and then call changed(), which
 * signals first and saves second. A save can replace m_workspaces with the merged result, so
 * references into the list do not outlive a call to changed().
 */
#include "workspaces/WorkspacesService.h"

#include "workspaces/WorkspaceName.h"

#include "model/JsonCodec.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <cmath>

namespace wf {

WF_DEFINE_LOG(lcWorkspaces, "workspaces")

namespace {

/// Every key this version reads; any other key of a stored object is kept as it was.
constexpr std::array kKnownKeys{"id", "name", "color", "symbol", "urls", "activeIndex", "secondaryURL", "paneLayout",
                                "paneURLs", "viewMode", "sortKey", "sortAscending", "secondarySortKey",
                                "secondarySortAscending", "favorites", "sectionOrder", "toolbarItems", "hiddenServers",
                                "collapsedSections", "sidebarHidden", "placesOrder", "showsPreview", "previewWidth",
                                "autoSync", "lastUsed", "savedAt"};

// Shared by the whole process, so that loading again does not post a second notice.
bool g_noticePosted = false;

QJsonArray stringArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

/// A list of strings, or empty when the value is not an array of strings.
std::optional<QStringList> readStrings(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        // One element of another type voids the whole list instead of being skipped. For "urls"
        // that rejects the record; for the other lists the field just stays unset.
        if (!element.isString())
            return std::nullopt;
        list << element.toString();
    }
    return list;
}

std::optional<QString> readString(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    // A missing key and a value of another type both give none, while an empty string is a value.
    // readBool() and readNumber() draw the same line, so the number 1 does not read as true.
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> readBool(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<double> readNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<QDateTime> readDate(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isDouble())
        return std::nullopt;
    // The decoder sees only numbers; a number it cannot turn into a date leaves the field unset,
    // and the record still loads.
    Decoded<QDateTime> date = JsonCoding<QDateTime>::decode(value, {});
    return date ? std::optional(*date) : std::nullopt;
}

// Writes a field only when it is set, so that an unset one leaves no key behind and reads back as
// unset. An empty list is set and is written as [], which keeps it distinct from no list. Strings
// and booleans take the last branch as they are.
template<typename T>
void putOptional(QJsonObject &object, const char *key, const std::optional<T> &value)
{
    if (!value)
        return;
    if constexpr (std::is_same_v<T, QStringList>) {
        object.insert(QLatin1StringView(key), stringArray(*value));
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        // JSON has no way to say "no date" but null, which readers would stumble on.
        if (value->isValid())
            object.insert(QLatin1StringView(key), JsonCoding<QDateTime>::encode(*value));
    } else if constexpr (std::is_same_v<T, double>) {
        // Qt writes NaN and the infinities as null.
        if (std::isfinite(*value))
            object.insert(QLatin1StringView(key), *value);
    } else {
        object.insert(QLatin1StringView(key), *value);
    }
}

QJsonObject toJson(const WorkspacesService::Workspace &w)
{
    // The unknown keys go in first, so that the fields written below win should a name occur in
    // both.
    QJsonObject object = w.unknownKeys;
    object.insert(QStringLiteral("id"), w.id);
    object.insert(QStringLiteral("name"), w.name);
    // An unknown colour name is written back only while the colour is still the one it was read
    // as. Once another colour is chosen, that one is stored and the old name is gone. The symbol
    // below follows the same rule with stack.
    const bool keepsColorName = w.unknownColor && w.color == WorkspaceColor::blue;
    object.insert(QStringLiteral("color"), keepsColorName ? *w.unknownColor : rawValue(w.color));
    const bool keepsSymbolName = w.unknownSymbol && w.symbol == WorkspaceSymbol::stack;
    object.insert(QStringLiteral("symbol"), keepsSymbolName ? *w.unknownSymbol : rawValue(w.symbol));
    object.insert(QStringLiteral("urls"), stringArray(w.urls));
    object.insert(QStringLiteral("activeIndex"), w.activeIndex);
    putOptional(object, "secondaryURL", w.secondaryURL);
    putOptional(object, "paneLayout", w.paneLayout);
    putOptional(object, "paneURLs", w.paneURLs);
    putOptional(object, "viewMode", w.viewMode);
    putOptional(object, "sortKey", w.sortKey);
    putOptional(object, "sortAscending", w.sortAscending);
    putOptional(object, "secondarySortKey", w.secondarySortKey);
    putOptional(object, "secondarySortAscending", w.secondarySortAscending);
    putOptional(object, "favorites", w.favorites);
    putOptional(object, "sectionOrder", w.sectionOrder);
    putOptional(object, "toolbarItems", w.toolbarItems);
    putOptional(object, "hiddenServers", w.hiddenServers);
    putOptional(object, "collapsedSections", w.collapsedSections);
    putOptional(object, "sidebarHidden", w.sidebarHidden);
    putOptional(object, "placesOrder", w.placesOrder);
    putOptional(object, "showsPreview", w.showsPreview);
    putOptional(object, "previewWidth", w.previewWidth);
    object.insert(QStringLiteral("autoSync"), w.autoSync);
    putOptional(object, "lastUsed", w.lastUsed);
    putOptional(object, "savedAt", w.savedAt);
    return object;
}

// Turns one array element into a record, or none when it is not an object or lacks a readable id,
// name or list of urls. Problems in other fields never reject the record: these fall back to their
// default or stay unset. An empty urls array is accepted.
std::optional<WorkspacesService::Workspace> fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    WorkspacesService::Workspace w;
    const std::optional<QString> id = readString(object, "id");
    const std::optional<QString> name = readString(object, "name");
    const std::optional<QStringList> urls = readStrings(object.value(QStringLiteral("urls")));
    if (!id || !name || !urls)
        return std::nullopt;
    w.id = *id;
    w.name = *name;
    w.urls = *urls;
    // Unknown colours and symbols read as the defaults, so records naming a case of a newer
    // version still open; the names are kept to be written back.
    if (const std::optional<QString> color = readString(object, "color")) {
        if (const std::optional<WorkspaceColor> known = fromRawValue<WorkspaceColor>(*color))
            w.color = *known;
        else
            w.unknownColor = *color;
    }
    if (const std::optional<QString> symbol = readString(object, "symbol")) {
        if (const std::optional<WorkspaceSymbol> known = fromRawValue<WorkspaceSymbol>(*symbol))
            w.symbol = *known;
        else
            w.unknownSymbol = *symbol;
    }
    const QJsonValue index = object.value(QStringLiteral("activeIndex"));
    // toInteger() gives 0 for a number that is not whole or does not fit. For 2.5 the comparison
    // is 2.5 against 0, so it fails and the default index stays; for 3 both sides are 3 and the
    // index is taken.
    if (index.isDouble() && index.toDouble() == static_cast<double>(index.toInteger()))
        w.activeIndex = index.toInteger();
    w.secondaryURL = readString(object, "secondaryURL");
    w.paneLayout = readString(object, "paneLayout");
    w.paneURLs = readStrings(object.value(QStringLiteral("paneURLs")));
    w.viewMode = readString(object, "viewMode");
    w.sortKey = readString(object, "sortKey");
    w.sortAscending = readBool(object, "sortAscending");
    w.secondarySortKey = readString(object, "secondarySortKey");
    w.secondarySortAscending = readBool(object, "secondarySortAscending");
    w.favorites = readStrings(object.value(QStringLiteral("favorites")));
    w.sectionOrder = readStrings(object.value(QStringLiteral("sectionOrder")));
    w.toolbarItems = readStrings(object.value(QStringLiteral("toolbarItems")));
    w.hiddenServers = readStrings(object.value(QStringLiteral("hiddenServers")));
    w.collapsedSections = readStrings(object.value(QStringLiteral("collapsedSections")));
    w.sidebarHidden = readStrings(object.value(QStringLiteral("sidebarHidden")));
    w.placesOrder = readStrings(object.value(QStringLiteral("placesOrder")));
    w.showsPreview = readBool(object, "showsPreview");
    w.previewWidth = readNumber(object, "previewWidth");
    w.autoSync = readBool(object, "autoSync").value_or(false);
    w.lastUsed = readDate(object, "lastUsed");
    w.savedAt = readDate(object, "savedAt");
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        // Keys are sorted out by name alone: a known key whose value could not be read does not
        // count as unknown and is not carried along.
        const bool known = std::any_of(kKnownKeys.begin(), kKnownKeys.end(),
                                       [&](const char *name) { return key == QLatin1StringView(name); });
        if (!known)
            w.unknownKeys.insert(key, it.value());
    }
    return w;
}

/// The stored value of the list as read() takes it: another kind of value, or none, is no list.
WorkspacesService::Reading readStored(const QVariant &value)
{
    // An invalid QVariant, which stands for a key that is not there, also ends up here.
    if (value.typeId() != QMetaType::QByteArray) {
        WorkspacesService::Reading none;
        none.notAList = true;
        return none;
    }
    return WorkspacesService::read(value.toByteArray());
}

bool identicalLists(const QList<WorkspacesService::Workspace> &a, const QList<WorkspacesService::Workspace> &b)
{
    // Order and length count too: the same records in another order are not identical. The callers
    // use this to decide whether to signal a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const WorkspacesService::Workspace &x, const WorkspacesService::Workspace &y) { return x.isIdenticalTo(y); });
}

/// The first record of each id.
QHash<QString, const WorkspacesService::Workspace *> byID(const QList<WorkspacesService::Workspace> &list)
{
    // The pointers lead into the list passed in, which must outlive the map and stay unmodified
    // while it is used.
    QHash<QString, const WorkspacesService::Workspace *> records;
    for (const WorkspacesService::Workspace &record : list)
        if (!records.contains(record.id))
            records.insert(record.id, &record);
    return records;
}

} // namespace

// Because the stored forms are compared, values that are not written make no difference: an
// invalid date equals no date, and a NaN width equals no width. A field added to the record but
// not to toJson() would go unnoticed here, and its edits would be lost in merged() and replace().
bool WorkspacesService::Workspace::isIdenticalTo(const Workspace &other) const
{
    // The stored form holds every field, unknown keys and names included.
    return toJson(*this) == toJson(other);
}

WorkspacesService &WorkspacesService::shared()
{
    // Created and loaded on first use and never deleted, so the reference stays valid until the
    // process ends.
    static WorkspacesService *service = [] {
        auto *made = new WorkspacesService;
        made->load();
        return made;
    }();
    return *service;
}

QString WorkspacesService::newID()
{
    // toString() yields lower-case hex digits. Ids are compared as exact strings, so case matters.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray WorkspacesService::encode(const QList<Workspace> &workspaces)
{
    QJsonArray array;
    for (const Workspace &workspace : workspaces)
        array.append(toJson(workspace));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Separates two kinds of failure. Text that does not parse, or parses to something other than an
// array, is no list at all; an unreadable element is only counted. An array of three objects, one
// of them without an id, gives two workspaces and leftOut 1.
WorkspacesService::Reading WorkspacesService::read(const QByteArray &text)
{
    Reading reading;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        reading.notAList = true;
        return reading;
    }
    for (const QJsonValue &value : document.array()) {
        if (std::optional<Workspace> workspace = fromJson(value))
            reading.workspaces << std::move(*workspace);
        else
            ++reading.leftOut;
    }
    return reading;
}

// For callers that do not need the count of records left out. None means the text was no list; an
// array whose records are all unreadable gives an empty list, just as [] does.
std::optional<QList<WorkspacesService::Workspace>> WorkspacesService::decode(const QByteArray &text)
{
    Reading reading = read(text);
    if (reading.notAList)
        return std::nullopt;
    return std::move(reading.workspaces);
}

// Three-way merge by id, where base is the list both sides started from. With base A, B, this
// process holding A, a changed B and a new C, and the store holding a changed A and a new D, the
// result is the stored A, the B and C from here, then D. A record changed here wins over the
// stored one, even if that was deleted or changed elsewhere. The order is that of mine, with
// records new in the store at the end.
QList<WorkspacesService::Workspace> WorkspacesService::merged(const QList<Workspace> &base, const QList<Workspace> &mine,
                                                             const Reading &stored)
{
    // With nothing to merge with, as before the first save, the list from here stands as it is.
    if (stored.notAList)
        return mine;
    const QHash<QString, const Workspace *> before = byID(base);
    const QHash<QString, const Workspace *> now = byID(stored.workspaces);
    QList<Workspace> result;
    QSet<QString> placed;
    for (const Workspace &record : mine) {
        const Workspace *known = before.value(record.id);
        const Workspace *onDisk = now.value(record.id);
        // A record that is new here has no counterpart in base and so counts as touched, which
        // keeps it from being taken for one deleted elsewhere.
        const bool untouchedHere = known && known->isIdenticalTo(record);
        // A record missing from an incomplete reading may be among those that could not be read,
        // so its absence is not taken for a deletion.
        if (untouchedHere && !onDisk && stored.isComplete())
            continue; // deleted elsewhere
        result << (untouchedHere && onDisk ? *onDisk : record);
        placed.insert(record.id);
    }
    for (const Workspace &record : stored.workspaces) {
        // Known before and not kept: this process deleted it.
        if (placed.contains(record.id) || before.contains(record.id))
            continue;
        result << record;
        // Should the store hold two records with this id, the second is skipped.
        placed.insert(record.id);
    }
    return result;
}

// Replaces the list in memory with the stored one, dropping edits that were not saved. Nothing is
// written here: a damaged value stays where it is until the next save().
void WorkspacesService::load()
{
    // Kept for the comparison at the end, so that loading an unchanged list again sends no signal.
    const QList<Workspace> before = m_workspaces;
    m_workspaces.clear();
    m_stored.clear();
    m_unreadable.reset();
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QLatin1StringView(kDefaultsKey);
    if (defaults.contains(key)) {
        Reading reading;
        if (defaults.typeOf(key) == platform::DefaultsStore::Type::Data) {
            // The type check above is what allows dereferencing the optional.
            reading = read(*defaults.dataValue(key));
        } else {
            // Something else wrote another kind of value here; it is not ours to lose either.
            reading.notAList = true;
        }
        m_workspaces = reading.workspaces;
        // The merge base starts equal to the list, so that any later difference between the two is
        // an edit made here.
        m_stored = reading.workspaces;
        if (!reading.isComplete()) {
            // The raw value is held, not the records read from it, because these no longer contain
            // what was left out.
            m_unreadable = defaults.value(key);
            tellOfDamage(reading);
        }
    }
    if (!identicalLists(before, m_workspaces))
        Q_EMIT workspacesChanged();
}

// Logs on every call but shows the notice only once per process. The title depends on whether
// anything could be loaded.
void WorkspacesService::tellOfDamage(const Reading &reading)
{
    if (reading.notAList) {
        qCWarning(lcWorkspaces) << "Saved workspaces could not be read; the stored value is kept under" << kUnreadableKey
                                << "when the list is next saved";
    } else {
        qCWarning(lcWorkspaces).nospace() << reading.leftOut << " saved workspace(s) could not be read and were left out; "
                                          << reading.workspaces.size() << " loaded; the stored value is kept under "
                                          << kUnreadableKey << " when the list is next saved";
    }
    // exchange() sets the flag and returns its former value, so the first call passes and later
    // ones stop here.
    if (std::exchange(g_noticePosted, true))
        return;
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
    notice.title = reading.workspaces.isEmpty()
        //: Notice at launch: no saved workspace could be read
        ? tr("Saved workspaces couldn’t be read")
        //: Notice at launch: saved workspaces are damaged or from a newer version
        : tr("Some saved workspaces couldn’t be read");
    //: Notice at launch, under the title: what happened to the saved workspaces that could not be read
    notice.subtitle = tr("They’re kept aside unchanged. The others are ready to use.");
    notice.autoDismiss = 8;
    IslandNoticeService::shared().show(notice);
}

void WorkspacesService::resetNoticeForTesting()
{
    g_noticePosted = false;
}

// Stores a damaged value under the first free of a fixed number of keys: the plain key, then the
// same with ".2", ".3" and so on. Returns the keys it wrote, so that save() can flush them
// together with the list; empty when the same value was kept before.
QStringList WorkspacesService::keepAside(const QVariant &value)
{
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    QStringList slots{QLatin1StringView(kUnreadableKey)};
    for (int n = 2; n <= kUnreadableSlots; ++n)
        slots << QLatin1StringView(kUnreadableKey) + QLatin1Char('.') + QString::number(n);
    // All slots are searched for an equal value before one is filled. Otherwise a value that stays
    // damaged over several runs would use up the slots with copies of itself.
    for (const QString &slot : std::as_const(slots)) {
        if (defaults.contains(slot) && defaults.value(slot) == value)
            return {}; // kept already, from an earlier run
    }
    for (const QString &slot : std::as_const(slots)) {
        if (!defaults.contains(slot)) {
            defaults.set(slot, value);
            return {slot};
        }
    }
    // Every slot holds an earlier copy: the oldest, in the first, makes room.
    for (qsizetype i = 0; i + 1 < slots.size(); ++i)
        defaults.set(slots.at(i), defaults.value(slots.at(i + 1)));
    // With three slots holding A, B and C, the shift from the front gives B, C, C, and this line
    // makes it B, C, D. Going front to back copies each value before it is overwritten.
    defaults.set(slots.last(), value);
    return slots;
}

// Writes the merged list and takes over the result, so afterwards m_stored and m_workspaces both
// match the store. The order of steps matters: the damaged value is set aside before the update
// overwrites it, and the new base is read only after the update.
void WorkspacesService::save()
{
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QLatin1StringView(kDefaultsKey);
    QStringList written{key};
    if (m_unreadable) {
        written << keepAside(*m_unreadable);
        // Set aside once per load; further saves have nothing left to keep.
        m_unreadable.reset();
    }
    // Merged again under the file's lock with what is on disk then: another instance may have
    // saved since this one last read the list.
    defaults.update(key, [base = m_stored, mine = m_workspaces](const QVariant &current) -> QVariant {
        // Here current is the value at the time of the update, while base is the one this process
        // last read. The difference between them is what others have changed since.
        return encode(merged(base, mine, readStored(current)));
    });
    ++m_saves;
    // The person asked for this save: it must survive a crash right after, so it does not
    // wait for the store's next batched write. What was kept aside goes in the same write.
    if (!defaults.flushKeys(written))
        qCWarning(lcWorkspaces) << "saved workspaces are not on disk yet; the settings store tries again";
    // Read back instead of reusing the merge result, so that the next merge starts from what the
    // store really holds.
    m_stored = readStored(defaults.value(key)).workspaces;
    // Differs when the merge brought in, changed or dropped records because of another instance.
    // Only then does a second signal follow the one from changed().
    if (!identicalLists(m_stored, m_workspaces)) {
        m_workspaces = m_stored;
        Q_EMIT workspacesChanged();
    }
}

// The last step of each edit. Listeners are told before the store is written, so they see the new
// list in memory while the store may still hold the old one.
void WorkspacesService::changed()
{
    Q_EMIT workspacesChanged();
    save();
}

std::optional<WorkspacesService::Workspace> WorkspacesService::workspace(const QString &id) const
{
    for (const Workspace &workspace : m_workspaces) {
        if (workspace.id == id)
            return workspace;
    }
    return std::nullopt;
}

// Replaces the list in memory without saving. The base is read afresh from the store, so at the
// next save() the stored records missing from the new list count as deleted here, and are not
// added back as new ones.
void WorkspacesService::setWorkspaces(const QList<Workspace> &workspaces)
{
    const bool same = identicalLists(workspaces, m_workspaces);
    m_workspaces = workspaces;
    m_stored = readStored(platform::DefaultsStore::shared().value(QLatin1StringView(kDefaultsKey))).workspaces;
    if (!same)
        Q_EMIT workspacesChanged();
}

void WorkspacesService::add(const Workspace &workspace)
{
    // Appends without looking for a record of the same id; insert() does look.
    m_workspaces << workspace;
    changed();
}

void WorkspacesService::insert(const Workspace &workspace, qsizetype index)
{
    // A record whose id is already in the list is left as it is, and nothing is saved.
    if (this->workspace(workspace.id))
        return;
    // An index below 0 becomes the front and one past the end becomes the end, since
    // QList::insert() requires a position within the list.
    m_workspaces.insert(std::clamp<qsizetype>(index, 0, m_workspaces.size()), workspace);
    changed();
}

std::optional<WorkspacesService::Workspace> WorkspacesService::duplicate(const QString &id)
{
    for (qsizetype i = 0; i < m_workspaces.size(); ++i) {
        if (m_workspaces.at(i).id != id)
            continue;
        Workspace copy = m_workspaces.at(i);
        // A new id is essential: lookups and merged() tell records apart by it, and with the old
        // one the copy would be hidden behind its original.
        copy.id = newID();
        //: Name of a duplicated workspace; %1 is the name of the workspace it was made from
        copy.name = normalizedWorkspaceName(tr("%1 copy").arg(copy.name));
        // The copy has been neither used nor saved itself, so it does not inherit these dates.
        copy.lastUsed.reset();
        copy.savedAt.reset();
        // Goes right after the original, whose position i stays the same.
        m_workspaces.insert(i + 1, copy);
        changed();
        return copy;
    }
    return std::nullopt;
}

std::optional<qsizetype> WorkspacesService::remove(const QString &id)
{
    for (qsizetype i = 0; i < m_workspaces.size(); ++i) {
        if (m_workspaces.at(i).id == id) {
            m_workspaces.removeAt(i);
            changed();
            // The position the record had before its removal, which insert() accepts to put it
            // back.
            return i;
        }
    }
    return std::nullopt;
}

// Moves the picked records as one block to a destination counted before the move. With A, B, C, D,
// offsets 0 and 2 and destination 3, the rest is B, D; two picked records lay before the
// destination, so the block goes in at 1: B, A, C, D. The block keeps the order of the list,
// whatever the order of the offsets.
void WorkspacesService::move(const QList<qsizetype> &offsets, qsizetype destination)
{
    QList<qsizetype> picked;
    for (const qsizetype offset : offsets) {
        // Offsets outside the list and repeated ones are ignored.
        if (offset >= 0 && offset < m_workspaces.size() && !picked.contains(offset))
            picked << offset;
    }
    std::sort(picked.begin(), picked.end());
    destination = std::clamp<qsizetype>(destination, 0, m_workspaces.size());
    QList<Workspace> moved;
    QList<Workspace> rest;
    qsizetype before = 0;
    for (qsizetype i = 0; i < m_workspaces.size(); ++i) {
        if (picked.contains(i)) {
            moved << m_workspaces.at(i);
            if (i < destination)
                ++before;
        } else {
            rest << m_workspaces.at(i);
        }
    }
    // The number of unpicked records before the destination, so it is always a valid position in
    // rest.
    const qsizetype at = destination - before;
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(at + i, moved.at(i));
    const bool sameOrder = std::equal(rest.begin(), rest.end(), m_workspaces.begin(), m_workspaces.end(),
                                      [](const Workspace &a, const Workspace &b) { return a.id == b.id; });
    // A drop that changes nothing, or one without valid offsets, causes neither a signal nor a
    // save.
    if (sameOrder)
        return;
    m_workspaces = rest;
    changed();
}

// Trades places with the record offset positions away; those in between stay. With A, B, C, moving
// A by 2 gives C, B, A. False means an unknown id or a target outside the list, while an offset of
// 0 succeeds without saving.
bool WorkspacesService::move(const QString &id, qsizetype offset)
{
    for (qsizetype i = 0; i < m_workspaces.size(); ++i) {
        if (m_workspaces.at(i).id != id)
            continue;
        const qsizetype target = i + offset;
        if (target < 0 || target >= m_workspaces.size())
            return false;
        if (target == i)
            return true;
        m_workspaces.swapItemsAt(i, target);
        changed();
        return true;
    }
    return false;
}

void WorkspacesService::hideServer(const QString &serverID, const QString &workspaceID)
{
    for (Workspace &workspace : m_workspaces) {
        if (workspace.id != workspaceID)
            continue;
        // A workspace without a list of its own gets one with its first hidden server.
        QStringList hidden = workspace.hiddenServers.value_or(QStringList());
        if (hidden.contains(serverID))
            return;
        hidden << serverID;
        workspace.hiddenServers = hidden;
        changed();
        // Leaving at once is required, as the save may have replaced the list this loop runs over.
        return;
    }
}

// Renames a server id in every workspace that hides it, keeping its place in each list: a, b with
// a becoming c gives c, b.
void WorkspacesService::replaceHiddenServer(const QString &oldID, const QString &newID)
{
    if (oldID == newID)
        return;
    bool any = false;
    for (Workspace &workspace : m_workspaces) {
        if (!workspace.hiddenServers)
            continue;
        const qsizetype at = workspace.hiddenServers->indexOf(oldID);
        if (at < 0)
            continue;
        (*workspace.hiddenServers)[at] = newID;
        any = true;
    }
    // One save covers all workspaces, and it waits until the loop over the list is done.
    if (any)
        changed();
}

void WorkspacesService::markUsed(const QString &id)
{
    for (Workspace &workspace : m_workspaces) {
        if (workspace.id == id) {
            // Stored in UTC, so the moment does not depend on the time zone of the machine.
            workspace.lastUsed = QDateTime::currentDateTimeUtc();
            changed();
            return;
        }
    }
}

// Overwrites the saved record of the same id, in its place. The result says whether that id
// exists, not whether anything changed: an identical record gives true without a save, and an
// unknown id gives false and adds nothing.
bool WorkspacesService::replace(const Workspace &workspace)
{
    for (Workspace &saved : m_workspaces) {
        if (saved.id == workspace.id) {
            if (!saved.isIdenticalTo(workspace)) {
                saved = workspace;
                changed();
            }
            return true;
        }
    }
    return false;
}

} // namespace wf
