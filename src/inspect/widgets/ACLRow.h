#pragma once

#include "inspect/AccessList.h"
#include "inspect/widgets/AccessRow.h"

namespace wf {

/// The row of one access entry: a person ("person", "Added user") or a group ("person.2",
/// "Group"), with a menu of Read & Write, Read only and Remove. GUI thread.
class ACLRow : public AccessRow
{
    Q_OBJECT
public:
    explicit ACLRow(const ACLEntry &entry, QWidget *parent = nullptr);

    const ACLEntry &entry() const { return m_entry; }

private:
    ACLEntry m_entry;
};

} // namespace wf
