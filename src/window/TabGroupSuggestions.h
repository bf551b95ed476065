#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf::TabGroups {

/// The name offered for a new group made from a tab: the last component of its folder's
/// parent ("Alpha" for …/Alpha/src); empty when the parent is the root or the location is no
/// local file (a server folder). Pure.
QString suggestedName(const QUrl &tabURL);

} // namespace wf::TabGroups
