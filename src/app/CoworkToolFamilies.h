#pragma once

#include "connector/CoworkTools.h"

namespace wf {

/// Installs the handlers of every family of the assistant's tools with CoworkTools. Called
/// once at start (AppMain::configure()).
void installCoworkTools();

// One per family, each in its own file.
void installCoworkViewTools();
void installCoworkFileTools();
void installCoworkWorkspaceTools();
void installCoworkRuleTools();
void installCoworkServerTools();
void installCoworkLinkTools();

/// Installs, for every tool of `family`, a handler that answers "Wrenfold cannot do that
/// yet." and records its call as "<family>::<tool>" with the stand-in calls.
void installCoworkStandIns(CoworkFamily family, const char *familyName);

} // namespace wf
