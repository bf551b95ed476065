#pragma once

#include <QtCore/QUrl>

namespace wf {

/// Starts importing a folder-rules file (".wfrules"): the person is asked for the folder the
/// rules are for. Returns at once. GUI thread.
// TODO(stand-in): the import and its folder question come with the rules editor; until then the
// call is recorded and logged.
void importRulesFile(const QUrl &url);

} // namespace wf
