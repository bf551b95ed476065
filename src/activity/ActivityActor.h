#pragma once

#include <QtCore/QHashFunctions>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <expected>
#include <optional>

namespace wf {

class ExactJsonValue;
class ExactJsonWriter;
struct DecodingError;

/// Who performed an action: the person, a folder rule, the AI assistant's connector or a
/// device the app works on by itself. Two actors are equal when they are the same case with
/// equal values; a `claude` without a session equals only another without one.
class ActivityActor
{
public:
    enum class Case { user, rule, claude, device };

    /// The person; the actor when nothing else is bound.
    ActivityActor() = default;
    static ActivityActor user() { return {}; }
    static ActivityActor rule(QString id, QString name);
    static ActivityActor claude(std::optional<QString> session = std::nullopt);
    static ActivityActor device(QString name);

    Case which() const { return m_case; }
    /// The rule's identifier (`rule` only).
    const QString &ruleID() const { return m_id; }
    /// The rule's or the device's name (`rule` and `device` only).
    const QString &name() const { return m_name; }
    /// The connector's session, when known (`claude` only).
    const std::optional<QString> &session() const { return m_session; }

    /// The stored form: an object with one key, the case's name, holding the case's values
    /// ({"user":{}}, {"rule":{"id":…,"name":…}}, {"claude":{}} or with "session", {"device":{"name":…}}).
    void writeJson(ExactJsonWriter &writer) const;
    /// Keys other than the four case names are ignored; anything but exactly one of them fails.
    static std::expected<ActivityActor, DecodingError> readJson(const ExactJsonValue &json, const QStringList &path);

    // Each factory fills only its own case's values, so memberwise equality is the case's.
    friend bool operator==(const ActivityActor &, const ActivityActor &) = default;

private:
    Case m_case = Case::user;
    QString m_id;
    QString m_name;
    std::optional<QString> m_session;
};

size_t qHash(const ActivityActor &actor, size_t seed = 0);

} // namespace wf
