#pragma once

#include "window/NavbarCommand.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BreadcrumbModel;

/// The chip a keyword command becomes in the address field: a "Command" badge on the accent
/// colour, the keyword, and a button that removes the chip (BreadcrumbModel::removeChip()),
/// in a row centred vertically, 6 apart. The editor row places it and draws the capsule
/// around it. Colours are read while painting. GUI thread.
class CommandChip : public QWidget
{
    Q_OBJECT
public:
    CommandChip(BreadcrumbModel *model, const NavbarCommand &command, QWidget *parent = nullptr);

    const NavbarCommand &command() const { return m_command; }

private:
    QPointer<BreadcrumbModel> m_model;
    NavbarCommand m_command;
};

} // namespace wf
