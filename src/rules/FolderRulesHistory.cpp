#include "rules/FolderRulesHistory.h"

#include "rules/RulesLeftAlone.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/BackgroundTidy.h"
#include "rules/RuleJson.h"
#include "rules/RuleStore.h"
#include "rules/RulesDatabase.h"
#include "rules/RulesHistoryStore.h"
#include "platform/DatabaseFiles.h"
#include "platform/GuardedContinuation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>

#include <algorithm>
#include <memory>

namespace wf {

WF_DEFINE_LOG(lcRulesHistory, "rules.history")

using Entry = FolderRulesHistory::Entry;
using Reversal = FolderRulesHistory::Reversal;
using Record = FolderRulesHistory::Record;
using Trigger = FolderRulesHistory::Trigger;

namespace {

struct HistoryText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesHistory)
};

using ruleStore::isStoredArray;
using ruleStore::storedArray;

/// Applies the limits to the records as read, as the store applies them on disk.
void applyLimits(QList<Record> &records, const QString &folderPath)
{
    qsizetype ofFolder = 0;
    records.removeIf([&](const Record &record) {
        return record.folderPath == folderPath && ++ofFolder > FolderRulesHistory::kMostPerFolder;
    });
    while (records.size() > FolderRulesHistory::kMostInAll)
        records.removeLast();
}

} // namespace

// ---- Records ------------------------------------------------------------------------------

QString FolderRulesHistory::title(Trigger trigger)
{
    switch (trigger) {
    //: Rules history: what triggered the pass
    case Trigger::folderOpened: return HistoryText::tr("when the folder opened");
    //: Rules history: what triggered the pass
    case Trigger::launch: return HistoryText::tr("when Wrenfold opened");
    //: Rules history: what triggered the pass
    case Trigger::manual: return HistoryText::tr("run by hand");
    //: Rules history: the pass ran while Wrenfold was closed
    case Trigger::background: return HistoryText::tr("in the background");
    }
    return {};
}

QString FolderRulesHistory::undoActionName()
{
    //: Undo action name for a folder rules pass
    static const QString name = HistoryText::tr("Folder Rules");
    return name;
}

QJsonObject Entry::toJson() const
{
    return JsonObjectWriter().put("name", name).put("result", result).object();
}

Decoded<Entry> Entry::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Entry entry;
    in.required("name", entry.name);
    in.optional("result", entry.result);
    return in.finish(std::move(entry));
}

Reversal Reversal::moveBack(const QString &from, const QString &to)
{
    Reversal reversal;
    reversal.type = Type::moveBack;
    reversal.from = from;
    reversal.to = to;
    return reversal;
}

Reversal Reversal::trashMade(const QString &path)
{
    Reversal reversal;
    reversal.type = Type::trashMade;
    reversal.path = path;
    return reversal;
}

Reversal Reversal::removeMadeFolder(const QString &path)
{
    Reversal reversal = trashMade(path);
    reversal.type = Type::removeMadeFolder;
    return reversal;
}

Reversal Reversal::removeTag(const QString &path, const QString &tag)
{
    Reversal reversal;
    reversal.type = Type::removeTag;
    reversal.path = path;
    reversal.tag = tag;
    return reversal;
}

Reversal Reversal::clearHiddenExtension(const QString &path)
{
    Reversal reversal = trashMade(path);
    reversal.type = Type::clearHiddenExtension;
    return reversal;
}

Reversal Reversal::unlock(const QString &path)
{
    Reversal reversal = trashMade(path);
    reversal.type = Type::unlock;
    return reversal;
}

QJsonObject Reversal::toJson() const
{
    JsonObjectWriter payload;
    switch (type) {
    case Type::moveBack: payload.put("from", from).put("to", to); break;
    case Type::removeTag: payload.put("path", path).put("tag", tag); break;
    default: payload.put("_0", path); break;
    }
    return ruleJson::oneCase(rawValue(type), payload.object());
}

Decoded<Reversal> Reversal::fromJson(const QJsonValue &json, const JsonContext &context)
{
    QJsonObject payload;
    const auto found = ruleJson::decodeCase<Type>(json, context, payload);
    if (!found)
        return std::unexpected(found.error());
    JsonObjectReader in(payload, found->second);
    Reversal reversal;
    reversal.type = found->first;
    switch (reversal.type) {
    case Type::moveBack:
        in.required("from", reversal.from);
        in.required("to", reversal.to);
        break;
    case Type::removeTag:
        in.required("path", reversal.path);
        in.required("tag", reversal.tag);
        break;
    default: in.required("_0", reversal.path); break;
    }
    return in.finish(std::move(reversal));
}

QJsonObject Record::toJson() const
{
    return JsonObjectWriter()
        .put("id", id)
        .put("folderPath", folderPath)
        .put("date", date)
        .put("trigger", trigger)
        .put("summary", summary)
        .put("itemCount", itemCount)
        .put("entries", entries)
        .put("symbol", symbol)
        .put("reversals", reversals)
        .put("undone", undone)
        .put("ruleIDs", ruleIDs)
        .object();
}

Decoded<Record> Record::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Record record;
    in.required("id", record.id);
    in.required("folderPath", record.folderPath);
    in.required("date", record.date);
    in.required("trigger", record.trigger);
    in.required("summary", record.summary);
    in.required("itemCount", record.itemCount);
    in.required("entries", record.entries);
    in.required("symbol", record.symbol);
    in.optional("reversals", record.reversals);
    in.optional("undone", record.undone);
    in.optional("ruleIDs", record.ruleIDs);
    return in.finish(std::move(record));
}

// ---- The store ----------------------------------------------------------------------------

FolderRulesHistory::FolderRulesHistory(platform::DefaultsStore &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    rulesLeftAlone::migrate(m_defaults);
    moveOutOfSettings();
    readStored(true);
}

FolderRulesHistory::~FolderRulesHistory() = default;

void FolderRulesHistory::moveOutOfSettings()
{
    const QString key = QLatin1StringView(kDefaultsKey);
    if (!m_defaults.contains(key))
        return;
    const QVariant value = m_defaults.value(key);
    if (!isStoredArray(value)) {
        // Kept once under "….unreadable" by the settings: nothing of it is a record to move.
        if (storedRecord::keepUnreadable(m_defaults, key, isStoredArray))
            qCWarning(lcRulesHistory) << "the rules history is not a list of records; kept it aside and starting empty";
        if (m_defaults.contains(storedRecord::unreadableKey(key)))
            m_defaults.remove(key);
        return;
    }
    // Once per installation, before anything else is recorded: the settings file shrinks for
    // good, and no record is ever read from two places. Until it is in, it is read from here.
    if (rulesHistoryStore::moveIn(storedArray(value), kMostPerFolder, kMostInAll).result())
        m_defaults.remove(key);
    else
        qCWarning(lcRulesHistory) << "the rules history stays in the settings for now:" << rulesHistoryStore::storeFile() << "cannot be written";
}

namespace {
struct SharedHistory {
    std::unique_ptr<FolderRulesHistory> history;
    platform::DefaultsStore *over = nullptr;
};
SharedHistory &sharedHistory()
{
    static SharedHistory shared;
    return shared;
}
} // namespace

FolderRulesHistory &FolderRulesHistory::shared()
{
    // Follows the process's store, so that a test's store gets a history of its own.
    SharedHistory &state = sharedHistory();
    platform::DefaultsStore &store = platform::DefaultsStore::shared();
    if (!state.history || state.over != &store) {
        state.history = std::make_unique<FolderRulesHistory>(store);
        state.over = &store;
    }
    return *state.history;
}

void FolderRulesHistory::resetSharedForTesting()
{
    sharedHistory() = SharedHistory{};
    // Afresh down to its store: what an earlier test recorded is not the next one's.
    rulesDatabase::waitForChanges(std::chrono::minutes(2));
    platform::removeDatabaseFiles(rulesHistoryStore::storeFile());
}

QList<Record> FolderRulesHistory::records(const QUrl &folder) const
{
    const QString path = ruleStore::folderPath(folder);
    QList<Record> found;
    for (const Record &record : m_records) {
        if (record.folderPath == path)
            found.append(record);
    }
    return found;
}

void FolderRulesHistory::reload()
{
    moveOutOfSettings();
    readStored(false);
}

void FolderRulesHistory::readStored(bool starting)
{
    QList<Record> records;
    bool read = false;
    int unread = 0;
    rulesHistoryStore::Reader reader;
    bool damaged = false;
    if (!reader.exists()) {
        read = true;
    } else if (const std::optional<QList<rulesHistoryStore::Pass>> passes = reader.passes(&damaged)) {
        read = true;
        QHash<QString, const Record *> known;
        for (const Record &record : std::as_const(m_records))
            known.insert(record.id, &record);
        for (const rulesHistoryStore::Pass &pass : *passes) {
            // A pass known here is not read again: the store never changes a record it holds
            // but for the one column that says whether it is undone.
            if (pass.id && known.contains(*pass.id)) {
                Record record = *known.value(*pass.id);
                record.undone = pass.undone ? std::optional(true) : std::nullopt;
                records.append(std::move(record));
                continue;
            }
            const std::optional<QJsonValue> whole = reader.record(pass);
            Decoded<Record> record = whole ? JsonDecoder::standard().decodeValue<Record>(*whole)
                                           : std::unexpected(DecodingError::dataCorrupted({}, QStringLiteral("Its items do not read.")));
            if (!record) {
                ++unread;
                continue;
            }
            records.append(std::move(*record));
        }
    } else if (damaged) {
        // Kept aside, never deleted; what was read of it stays shown, and the next record
        // starts a new store.
        qCWarning(lcRulesHistory) << "the rules history is damaged; keeping it aside and starting a new one";
        rulesHistoryStore::setAside().waitForFinished();
    }
    // Records not yet moved out of the settings are read from there meanwhile.
    if (const QVariant value = m_defaults.value(QLatin1StringView(kDefaultsKey)); value.isValid() && isStoredArray(value)) {
        for (const QJsonValue &element : storedArray(value)) {
            Decoded<Record> record = JsonDecoder::standard().decodeValue<Record>(element);
            if (record && std::ranges::none_of(records, [&](const Record &known) { return known.id == record->id; }))
                records.append(std::move(*record));
        }
    }
    if (!read && !starting)
        return; // kept what it has
    if (unread > 0)
        qCInfo(lcRulesHistory) << unread << "history records do not read here; they stay stored as they are";
    for (const auto &[sequence, patch] : std::as_const(m_pending))
        patch(records);
    setRecords(std::move(records));
}

void FolderRulesHistory::setRecords(QList<Record> records)
{
    if (records == m_records)
        return;
    m_records = std::move(records);
    Q_EMIT recordsChanged();
}

QFuture<bool> FolderRulesHistory::write(QFuture<bool> written, std::function<void(QList<Record> &)> patch)
{
    // Shown at once, and over whatever is read until the store has it.
    const quint64 sequence = ++m_lastPending;
    m_pending.append({sequence, patch});
    QList<Record> records = m_records;
    patch(records);
    setRecords(std::move(records));
    platform::whenFinished(written, this, [this, sequence](bool onDisk) {
        // A change the store could not take stays shown for this run, as it was asked.
        if (!onDisk) {
            qCWarning(lcRulesHistory) << "a change of the rules history did not reach" << rulesHistoryStore::storeFile();
            return;
        }
        m_pending.removeIf([sequence](const auto &pending) { return pending.first == sequence; });
        readStored(false);
    });
    return written;
}

QFuture<bool> FolderRulesHistory::add(const Record &record, platform::UndoManager *undoManager)
{
    QFuture<bool> written = write(rulesHistoryStore::add(record.toJson(), kMostPerFolder, kMostInAll), [record](QList<Record> &records) {
        if (std::ranges::any_of(records, [&](const Record &known) { return known.id == record.id; }))
            return;
        records.prepend(record);
        applyLimits(records, record.folderPath);
    });
    m_undoableRecordID = undoManager ? std::optional<QString>(record.id) : std::nullopt;
    m_undoManager = undoManager;
    m_undoStepID = undoManager ? undoManager->topUndoStepID() : 0;
    return written;
}

} // namespace wf
