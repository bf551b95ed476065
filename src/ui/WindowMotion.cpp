#include "ui/WindowMotion.h"

#include <algorithm>

namespace wf {

namespace {

std::optional<bool> g_requested;

} // namespace

WindowMotion::Scope::Scope(bool moves)
    : m_outer(g_requested)
{
    g_requested = moves;
}

WindowMotion::Scope::~Scope()
{
    g_requested = m_outer;
}

std::optional<bool> WindowMotion::requested()
{
    return g_requested;
}

double WindowMotion::eased(double share)
{
    return QEasingCurve(curveType).valueForProgress(std::clamp(share, 0.0, 1.0));
}

} // namespace wf
