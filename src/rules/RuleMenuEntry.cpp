/*
 * Builds a prefixed id for a menu line; headers or notes with equal text share an id, while items
 * differ by their UUID.
 */
#include "rules/RuleMenuEntry.h"

namespace wf {

QString RuleMenuEntry::id() const
{
    switch (m_kind) {
    case Kind::header: return QStringLiteral("h:") + m_text;
    case Kind::item: return QStringLiteral("i:") + m_item.id.toString(QUuid::WithoutBraces);
    case Kind::note: return QStringLiteral("n:") + m_text;
    case Kind::divider: break;
    }
    return QStringLiteral("d:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace wf
