#include "Collation.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>

#include <optional>

namespace wf::platform {

namespace {

QCollator &threadCollator()
{
    struct Cached {
        QLocale locale;
        QCollator collator;
    };
    thread_local std::optional<Cached> cached;
    const QLocale current;
    if (!cached || cached->locale != current) {
        const bool hasNoCollation = current.language() == QLocale::C;
        QCollator collator(hasNoCollation ? QLocale(QLocale::English, QLocale::AnyTerritory) : current);
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        cached.emplace(Cached{current, std::move(collator)});
    }
    return cached->collator;
}

} // namespace

std::weak_ordering localizedStandardCompare(QStringView a, QStringView b)
{
    return toOrdering(threadCollator().compare(a, b));
}

QCollatorSortKey localizedSortKey(const QString &text)
{
    return threadCollator().sortKey(text);
}

} // namespace wf::platform
