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

QString storedString(const QJsonValue &element, const char *key)
{
    return element.toObject().value(QLatin1StringView(key)).toString();
}

// The limits, on the raw array: elements that do not read count like the others.
void applyLimits(QJsonArray &array, const QString &folderPath)
{
    for (;;) {
        QString oldest;
        int count = 0;
        for (const QJsonValue &element : std::as_const(array)) {
            if (storedString(element, "folderPath") == folderPath) {
                ++count;
                oldest = storedString(element, "id");
            }
        }
        if (count <= FolderRulesHistory::kMostPerFolder)
            break;
        for (qsizetype i = array.size() - 1; i >= 0; --i) {
            if (storedString(array.at(i), "folderPath") == folderPath && storedString(array.at(i), "id") == oldest)
                array.removeAt(i);
        }
    }
    while (array.size() > FolderRulesHistory::kMostInAll)
        array.removeLast();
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
    readStored(true);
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
    m_defaults.reloadNow();
    readStored(false);
}

void FolderRulesHistory::readStored(bool starting)
{
    const QVariant value = m_defaults.value(QLatin1StringView(kDefaultsKey));
    if (!value.isValid() || !isStoredArray(value)) {
        if (value.isValid() && storedRecord::keepUnreadable(m_defaults, QLatin1StringView(kDefaultsKey), isStoredArray))
            qCWarning(lcRulesHistory) << "the rules history is not a list of records; kept it aside and starting empty";
        if (starting)
            setRecords({});
        return;
    }
    // Unchanged since it was last read (a reload with nothing new): nothing to decode again.
    if (!starting && !m_decoded.isEmpty() && value.toByteArray() == m_decoded)
        return;
    QList<Record> records;
    const QJsonArray array = storedArray(value);
    m_decoded = value.toByteArray();
    int unread = 0;
    for (const QJsonValue &element : array) {
        Decoded<Record> record = JsonDecoder::standard().decodeValue<Record>(element);
        if (record)
            records.append(std::move(*record));
        else
            ++unread;
    }
    if (unread > 0)
        qCInfo(lcRulesHistory) << unread << "history records do not read here; they stay stored as they are";
    setRecords(std::move(records));
}

void FolderRulesHistory::setRecords(QList<Record> records)
{
    if (records == m_records)
        return;
    m_records = std::move(records);
    Q_EMIT recordsChanged();
}

QFuture<bool> FolderRulesHistory::write(std::function<QJsonArray(QJsonArray)> change, std::function<void(QList<Record> &)> patch)
{
    const bool current = !m_decoded.isEmpty() && m_defaults.value(QLatin1StringView(kDefaultsKey)).toByteArray() == m_decoded;
    QFuture<bool> written = ruleStore::update(m_defaults, QLatin1StringView(kDefaultsKey), std::move(change),
                                              BackgroundTidy::Change::history);
    if (!patch || !current) {
        readStored(false);
        return written;
    }
    const QVariant value = m_defaults.value(QLatin1StringView(kDefaultsKey));
    QList<Record> records = m_records;
    patch(records);
    m_decoded = value.toByteArray();
    setRecords(std::move(records));
    return written;
}

QFuture<bool> FolderRulesHistory::add(const Record &record, platform::UndoManager *undoManager)
{
    m_defaults.reloadNow();
    const QJsonObject json = record.toJson();
    const QString folderPath = record.folderPath;
    const QString id = record.id;
    QFuture<bool> written = write([json, folderPath, id](QJsonArray array) {
        // Applied to what is on disk: the other process may have recorded this pass meanwhile.
        if (std::ranges::any_of(array, [&id](const QJsonValue &element) { return storedString(element, "id") == id; }))
            return array;
        array.prepend(json);
        applyLimits(array, folderPath);
        return array;
    });
    m_undoableRecordID = undoManager ? std::optional<QString>(record.id) : std::nullopt;
    m_undoManager = undoManager;
    m_undoStepID = undoManager ? undoManager->topUndoStepID() : 0;
    return written;
}

} // namespace wf
