#include "activity/ActivityContext.h"

namespace wf {

namespace {
thread_local const ActivityContext *t_current = nullptr;
} // namespace

const ActivityContext &ActivityContext::current()
{
    static const ActivityContext fallback;
    return t_current ? *t_current : fallback;
}

ActivityContext::Scope::Scope(ActivityContext context) : m_context(std::move(context)), m_outer(t_current)
{
    t_current = &m_context;
}

ActivityContext::Scope::~Scope()
{
    t_current = m_outer;
}

} // namespace wf
