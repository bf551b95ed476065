#include "activity/ActivityActor.h"

namespace wf {

ActivityActor ActivityActor::rule(QString id, QString name)
{
    ActivityActor actor;
    actor.m_case = Case::rule;
    actor.m_id = std::move(id);
    actor.m_name = std::move(name);
    return actor;
}

ActivityActor ActivityActor::claude(std::optional<QString> session)
{
    ActivityActor actor;
    actor.m_case = Case::claude;
    actor.m_session = std::move(session);
    return actor;
}

ActivityActor ActivityActor::device(QString name)
{
    ActivityActor actor;
    actor.m_case = Case::device;
    actor.m_name = std::move(name);
    return actor;
}

size_t qHash(const ActivityActor &actor, size_t seed)
{
    return qHashMulti(seed, int(actor.which()), actor.ruleID(), actor.name(), actor.session().has_value(),
                      actor.session().value_or(QString()));
}

} // namespace wf
