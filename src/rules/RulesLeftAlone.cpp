#include "rules/RulesLeftAlone.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/RuleStore.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace wf::rulesLeftAlone {

namespace {

// Inodes and nanosecond dates go past what a JSON number holds exactly: they are kept as text.
QString numberText(quint64 value)
{
    return QString::number(value);
}

bool isExpired(const Mark &mark, const QDateTime &now)
{
    return !mark.since.isValid() || mark.since.addDays(kKeptFor.count()) < now;
}

QList<Mark> decodedMarks(const QJsonArray &array)
{
    QList<Mark> marks;
    for (const QJsonValue &element : array) {
        if (Decoded<Mark> mark = JsonDecoder::standard().decodeValue<Mark>(element))
            marks.append(std::move(*mark));
    }
    return marks;
}

QJsonArray encoded(const QList<Mark> &marks)
{
    QJsonArray array;
    for (const Mark &mark : marks)
        array.append(mark.toJson());
    return array;
}

void change(platform::DefaultsStore &defaults, std::function<QList<Mark>(QList<Mark>)> edit)
{
    ruleStore::update(defaults, QLatin1StringView(kDefaultsKey), [edit](const QJsonArray &array) {
        return encoded(edit(decodedMarks(array)));
    }, BackgroundTidy::Change::rules);
    // The agent may pass the folder the moment the items are back: the marks are on disk first.
    defaults.flushKeys({QLatin1StringView(kDefaultsKey)});
}

} // namespace

std::optional<Identity> identityOf(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct statx st {};
    if (!native || ::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                           STATX_INO | STATX_SIZE | STATX_MTIME, &st) != 0)
        return std::nullopt;
    return Identity{
        .device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor)),
        .inode = quint64(st.stx_ino),
        .size = qint64(st.stx_size),
        .modifiedNs = qint64(st.stx_mtime.tv_sec) * 1'000'000'000 + st.stx_mtime.tv_nsec,
    };
}

QJsonObject Mark::toJson() const
{
    return JsonObjectWriter()
        .put("record", record)
        .put("rules", rules)
        .put("device", numberText(identity.device))
        .put("inode", numberText(identity.inode))
        .put("size", numberText(quint64(identity.size)))
        .put("modified", numberText(quint64(identity.modifiedNs)))
        .put("since", since)
        .object();
}

Decoded<Mark> Mark::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Mark mark;
    QString device;
    QString inode;
    QString size;
    QString modified;
    in.required("record", mark.record);
    in.required("rules", mark.rules);
    in.required("device", device);
    in.required("inode", inode);
    in.required("size", size);
    in.required("modified", modified);
    in.required("since", mark.since);
    bool read[4] = {};
    mark.identity = {device.toULongLong(&read[0]), inode.toULongLong(&read[1]), size.toLongLong(&read[2]),
                     modified.toLongLong(&read[3])};
    Decoded<Mark> decoded = in.finish(std::move(mark));
    if (decoded && !std::ranges::all_of(read, [](bool ok) { return ok; }))
        return std::unexpected(DecodingError::dataCorrupted(context.codingPath, QStringLiteral("An identity that does not read.")));
    return decoded;
}

QList<Mark> stored(const platform::DefaultsStore &defaults, const QDateTime &now)
{
    const QVariant value = defaults.value(QLatin1StringView(kDefaultsKey));
    if (!value.isValid())
        return {};
    QList<Mark> marks = decodedMarks(ruleStore::storedArray(value));
    marks.removeIf([&](const Mark &mark) { return isExpired(mark, now); });
    return marks;
}

bool leavesAlone(const QList<Mark> &marks, const QString &rule, const Identity &identity)
{
    return std::ranges::any_of(marks, [&](const Mark &mark) {
        return mark.identity == identity && (mark.rules.isEmpty() || mark.rules.contains(rule));
    });
}

void add(platform::DefaultsStore &defaults, const QList<Mark> &marks, const QDateTime &now)
{
    if (marks.isEmpty())
        return;
    change(defaults, [marks, now](QList<Mark> known) {
        known.removeIf([&](const Mark &mark) { return isExpired(mark, now); });
        for (const Mark &mark : marks) {
            if (!known.contains(mark))
                known.append(mark);
        }
        return known;
    });
}

void forgetRecord(platform::DefaultsStore &defaults, const QString &record)
{
    if (!defaults.contains(QLatin1StringView(kDefaultsKey)))
        return;
    change(defaults, [record](QList<Mark> known) {
        known.removeIf([&](const Mark &mark) { return mark.record == record; });
        return known;
    });
}

void forgetRule(platform::DefaultsStore &defaults, const QString &rule)
{
    const QList<Mark> known = stored(defaults, QDateTime::currentDateTimeUtc());
    if (std::ranges::none_of(known, [&](const Mark &mark) { return mark.rules.contains(rule); }))
        return;
    change(defaults, [rule](const QList<Mark> &marks) {
        QList<Mark> kept;
        for (Mark mark : marks) {
            // A mark of every rule stays: it names none to forget.
            if (mark.rules.removeAll(rule) > 0 && mark.rules.isEmpty())
                continue;
            kept.append(mark);
        }
        return kept;
    });
}

bool hasRecord(const platform::DefaultsStore &defaults, const QString &record, const QDateTime &now)
{
    const QList<Mark> marks = stored(defaults, now);
    return std::ranges::any_of(marks, [&](const Mark &mark) { return mark.record == record; });
}

} // namespace wf::rulesLeftAlone
