#include "activity/ActivityActor.h"

#include "model/ExactJson.h"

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

namespace {

constexpr const char *kCaseNames[] = {"user", "rule", "claude", "device"};

} // namespace

void ActivityActor::writeJson(ExactJsonWriter &writer) const
{
    writer.beginObject();
    writer.key(kCaseNames[int(m_case)]);
    writer.beginObject();
    switch (m_case) {
    case Case::user: break;
    case Case::rule: writer.put("id", m_id).put("name", m_name); break;
    case Case::claude: writer.put("session", m_session); break;
    case Case::device: writer.put("name", m_name); break;
    }
    writer.endObject();
    writer.endObject();
}

Decoded<ActivityActor> ActivityActor::readJson(const ExactJsonValue &json, const QStringList &path)
{
    if (json.type() != ExactJsonValue::Type::object)
        return std::unexpected(exactjson::typeMismatch(path, "object", json));
    std::optional<Case> found;
    int known = 0;
    for (int i = 0; i < int(std::size(kCaseNames)); ++i) {
        if (json.member(QLatin1StringView(kCaseNames[i]))) {
            found = Case(i);
            ++known;
        }
    }
    if (known != 1)
        return std::unexpected(DecodingError::dataCorrupted(path, QStringLiteral("Invalid number of keys found, expected one.")));

    const char *caseName = kCaseNames[int(*found)];
    QStringList casePath = path;
    casePath.append(QLatin1StringView(caseName));
    ExactJsonObjectReader in(*json.member(QLatin1StringView(caseName)), casePath);
    ActivityActor actor;
    actor.m_case = *found;
    switch (*found) {
    case Case::user: break;
    case Case::rule:
        in.required("id", actor.m_id);
        in.required("name", actor.m_name);
        break;
    case Case::claude: in.optional("session", actor.m_session); break;
    case Case::device: in.required("name", actor.m_name); break;
    }
    return in.finish(std::move(actor));
}

size_t qHash(const ActivityActor &actor, size_t seed)
{
    return qHashMulti(seed, int(actor.which()), actor.ruleID(), actor.name(), actor.session().has_value(),
                      actor.session().value_or(QString()));
}

} // namespace wf
