#include "window/TypedPathHistory.h"

#include "browser/TypedPathRecorder.h"
#include "model/StoredRecord.h"
#include "model/locations/LocationNames.h"
#include "platform/DecimalText.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtCore/QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace wf {

namespace {

QString pathsKey()
{
    return QLatin1String(TypedPathHistory::kPathsKey);
}

QString countsKey()
{
    return QLatin1String(TypedPathHistory::kCountsKey);
}

// The prefix itself ("/__wrenfold__") counts too: it is no folder a person can go to.
bool isVirtualPath(const QString &path)
{
    return (path + QLatin1Char('/')).startsWith(QLatin1String(kVirtualPagePrefix));
}

// The stored form of a path a caller gave, or nothing when it names no absolute path.
std::optional<QString> standardized(const QString &path)
{
    const QString expanded = expandingTilde(path);
    if (!expanded.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return platform::canonicalPath(expanded);
}

std::optional<qint64> countOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double number = std::trunc(value.toDouble());
        // 2^63 itself does not fit; every double below it that is whole does.
        if (number < -9223372036854775808.0 || number >= 9223372036854775808.0)
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::QString:
        return platform::decimalInteger(value.toString());
    default:
        return std::nullopt;
    }
}

// UTF-16 puts U+E000…U+FFFF after the surrogates of U+10000 and above; moving the surrogates
// past them gives code-point order.
char16_t inCodePointOrder(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

bool precedesInCodePoints(const QString &a, const QString &b)
{
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](QChar x, QChar y) {
        return inCodePointOrder(x.unicode()) < inCodePointOrder(y.unicode());
    });
}

// The entry of `counts` a recording of `recorded` pushes out: the least used of the others,
// one the recent list no longer shows before one it shows, then the first in code-point order.
// Never the path just recorded, or a full table would never take a new path.
std::optional<QString> evictee(const QMap<QString, qint64> &counts, const QString &recorded, const QStringList &recent)
{
    std::optional<QString> chosen;
    const auto better = [&](const QString &path) {
        if (!chosen)
            return true;
        const qint64 count = counts.value(path), chosenCount = counts.value(*chosen);
        if (count != chosenCount)
            return count < chosenCount;
        const bool shown = recent.contains(path), chosenShown = recent.contains(*chosen);
        if (shown != chosenShown)
            return !shown;
        return precedesInCodePoints(path, *chosen);
    };
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() != recorded && better(it.key()))
            chosen = it.key();
    }
    return chosen;
}

class Recorder final : public TypedPathRecorder
{
public:
    void recordTypedPath(const QString &path) override { TypedPathHistory::record(path); }
};

} // namespace

void TypedPathHistory::record(const QString &path)
{
    const std::optional<QString> standard = standardized(path);
    if (!standard || isVirtualPath(*standard))
        return;
    const QString &p = *standard;
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();

    QStringList recent = recentPaths();
    recent.removeAll(p);
    recent.prepend(p);
    if (recent.size() > kRecentLimit)
        recent.resize(kRecentLimit);
    QVariantList list;
    for (const QString &entry : std::as_const(recent))
        list.append(entry);
    storedRecord::writeValue(defaults, pathsKey(), list,
                             [](const QVariant &value) { return storedRecord::stringArray(value).has_value(); });

    QMap<QString, qint64> counts = useCounts();
    qint64 &count = counts[p];
    if (count < std::numeric_limits<qint64>::max())
        ++count;
    if (counts.size() > kCountLimit) {
        if (const std::optional<QString> gone = evictee(counts, p, recent))
            counts.remove(*gone);
    }
    QVariantMap stored;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        stored.insert(it.key(), QVariant::fromValue<qlonglong>(it.value()));
    storedRecord::writeValue(defaults, countsKey(), stored,
                             [](const QVariant &value) { return value.typeId() == QMetaType::QVariantMap; });
}

QStringList TypedPathHistory::recentPaths()
{
    const std::optional<QStringList> stored = storedRecord::stringArray(platform::DefaultsStore::shared().value(pathsKey()));
    if (!stored)
        return {};
    QStringList paths;
    for (const QString &path : *stored) {
        if (!isVirtualPath(path))
            paths.append(path);
    }
    return paths;
}

QMap<QString, qint64> TypedPathHistory::useCounts()
{
    const std::optional<QVariantMap> stored = platform::DefaultsStore::shared().dictionaryValue(countsKey());
    QMap<QString, qint64> counts;
    if (!stored)
        return counts;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (isVirtualPath(it.key()))
            continue;
        if (const std::optional<qint64> count = countOf(it.value()))
            counts.insert(it.key(), *count);
    }
    return counts;
}

QStringList TypedPathHistory::frequentPaths(const QStringList &excluding, int limit)
{
    if (limit <= 0)
        return {};
    QList<std::pair<QString, qint64>> used;
    const QMap<QString, qint64> counts = useCounts();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() >= 2 && !excluding.contains(it.key()))
            used.append({it.key(), it.value()});
    }
    std::sort(used.begin(), used.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : precedesInCodePoints(a.first, b.first);
    });
    QStringList paths;
    for (qsizetype i = 0; i < used.size() && i < limit; ++i)
        paths.append(used[i].first);
    return paths;
}

void TypedPathHistory::clear()
{
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    defaults.remove(pathsKey());
    defaults.remove(countsKey());
}

TypedPathRecorder &TypedPathHistory::recorder()
{
    static Recorder recorder;
    return recorder;
}

} // namespace wf
