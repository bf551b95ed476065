#include "search/SearchQuery.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace wf {

std::optional<SearchQuery> SearchQuery::parse(const QString &text)
{
    SearchQuery query;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString &word : text.split(space, Qt::SkipEmptyParts)) {
        const bool negated = word.size() > 1 && word.startsWith(QLatin1Char('-'));
        query.terms.append({negated ? word.mid(1) : word, negated});
    }
    if (query.terms.isEmpty())
        return std::nullopt;
    return query;
}

bool SearchQuery::hasNegatedText() const
{
    return std::any_of(terms.begin(), terms.end(), [](const Term &term) {
        return term.negated && !term.text.contains(QLatin1Char('*')) && !term.text.contains(QLatin1Char('?'));
    });
}

} // namespace wf
