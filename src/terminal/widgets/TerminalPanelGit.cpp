#include "terminal/widgets/TerminalPanelGit.h"

namespace wf {

namespace {

TerminalPanelGit::Maker &installed()
{
    static TerminalPanelGit::Maker maker;
    return maker;
}

} // namespace

TerminalPanelGit::Maker TerminalPanelGit::install(Maker maker)
{
    return std::exchange(installed(), std::move(maker));
}

TerminalPanelGit *TerminalPanelGit::make(QObject *parent)
{
    return installed() ? installed()(parent) : nullptr;
}

} // namespace wf
