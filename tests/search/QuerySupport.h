/*
 * Gives the search tests a scoped time zone, reference instants from GNU date and a readable form
 * of queries. A ZoneScope must be alive before dates are made or parsed, because the zone is read
 * at each call. The text form walks the query tree recursively, and GoogleTest prints the same
 * text when a comparison of queries fails.
 */
#pragma once

#include "search/SearchQuery.h"
#include "support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

namespace wf {

namespace test {

/// Sets TZ for the life of the object: the search code reads the system zone on every call,
/// and GNU date run meanwhile reads the same zone.
class ZoneScope
{
public:
    // The old value is read in the initializers, before qputenv replaces it. TZ belongs to the
    // whole process, so scopes must nest and end in reverse order.
    explicit ZoneScope(const char *zone)
        : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        // An unset TZ must be unset again: an empty one is a setting of its own.
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

/// The instant GNU date gives for a local time ("2024-03-20 15:30") under the current TZ.
inline QDateTime gnuDate(const QString &local)
{
    const ProcessResult result = run(QStringLiteral("date"), {QStringLiteral("-d"), local, QStringLiteral("+%s")});
    // A failure does not stop the function: output that is no number becomes 0, so the caller gets
    // the start of 1970.
    EXPECT_EQ(result.exitCode, 0) << local.toStdString() << ": " << result.err.toStdString();
    return QDateTime::fromSecsSinceEpoch(result.out.trimmed().toLongLong(), QTimeZone::utc());
}

/// The number of leaves (terms) of a query.
inline int leaves(const SearchQuery &query)
{
    // A query without operands counts as one, so "a -b" has two leaves: the negation adds only its
    // operand.
    if (query.operands.isEmpty())
        return 1;
    int count = 0;
    for (const SearchQuery &operand : query.operands)
        count += leaves(operand);
    return count;
}

inline QString describeBound(const QDateTime &date)
{
    return date.isValid() ? QString::number(date.toSecsSinceEpoch()) : QStringLiteral("invalid");
}

inline QString describeBound(qint64 bytes)
{
    return QString::number(bytes);
}

template<typename Test>
QString describeTest(const Test &test)
{
    return std::visit(
        [](const auto &t) -> QString {
            // Tells the alternatives apart by their members, not their types; one without a
            // comparison must have low, high and includesHigh.
            if constexpr (requires { t.comparison; })
                return QStringLiteral("compare(%1, %2)").arg(rawValue(t.comparison), describeBound(t.bound));
            else
                return QStringLiteral("between(%1, %2, %3)")
                    .arg(describeBound(t.low), describeBound(t.high), t.includesHigh ? QStringLiteral("true") : QStringLiteral("false"));
        },
        test);
}

/// and(text('a'), size(compare(>=, 10))), dates in seconds since 1970.
inline QString describe(const SearchQuery &query)
{
    using Case = SearchQuery::Case;
    // Indexed by the value of which, so the order must follow the enumerators of Case.
    static const char *const names[] = {"text", "name", "ext", "kind", "size", "date", "contents", "author", "tag", "and", "or", "not"};
    const QString name = QString::fromLatin1(names[int(query.which)]);
    switch (query.which) {
    case Case::size: return QStringLiteral("size(%1)").arg(describeTest(query.sizeTest));
    case Case::date:
        return QStringLiteral("date(%1, %2)")
            .arg(query.dateField == SearchQuery::DateField::modified ? QStringLiteral("modified") : QStringLiteral("created"),
                 describeTest(query.dateTest));
    case Case::and_:
    case Case::or_:
    case Case::not_: {
        QStringList parts;
        for (const SearchQuery &operand : query.operands)
            parts << describe(operand);
        return name + u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    default: return QStringLiteral("%1('%2')").arg(name, query.value);
    }
}

} // namespace test

// Stands in wf, not in test, because GoogleTest finds it through the namespace of SearchQuery.
inline void PrintTo(const SearchQuery &query, std::ostream *os)
{
    *os << test::describe(query).toStdString();
}

} // namespace wf
