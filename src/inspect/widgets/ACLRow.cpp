/*
 * Turns an access entry into an AccessRow: its kind picks symbol and subtitle, and the base's
 * three-level menu gives way to two levels and Remove.
 */
#include "inspect/widgets/ACLRow.h"

namespace wf {

ACLRow::ACLRow(const ACLEntry &entry, QWidget *parent)
    : AccessRow(entry.kind == ACLEntry::Kind::group ? QStringLiteral("person.2") : QStringLiteral("person"), entry.name,
                entry.kind == ACLEntry::Kind::group ? tr("Group") : tr("Added user"), parent)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("aclRow"));
    setChoices({SharingAccess::readWrite, SharingAccess::readOnly}, true);
    setLevel(entry.access);
}

} // namespace wf
