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

} // namespace wf
