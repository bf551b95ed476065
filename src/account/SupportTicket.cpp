#include "account/SupportTicket.h"

#include <QtCore/QJsonValue>

namespace wf {
namespace {

const QString kSystemKeys[] = {QStringLiteral("appVersion"), QStringLiteral("appBuild"), QStringLiteral("osVersion"), QStringLiteral("arch")};

} // namespace

QString SupportTicket::rawValue(Category category)
{
    switch (category) {
    case Category::bug:
        return QStringLiteral("BUG");
    case Category::featureRequest:
        return QStringLiteral("FEATURE_REQUEST");
    case Category::question:
        return QStringLiteral("QUESTION");
    }
    return {};
}

QString SupportTicket::rawValue(Severity severity)
{
    switch (severity) {
    case Severity::low:
        return QStringLiteral("LOW");
    case Severity::medium:
        return QStringLiteral("MEDIUM");
    case Severity::high:
        return QStringLiteral("HIGH");
    case Severity::critical:
        return QStringLiteral("CRITICAL");
    }
    return {};
}

std::optional<SupportTicket::Category> SupportTicket::categoryFromRawValue(const QString &raw)
{
    for (const Category category : {Category::bug, Category::featureRequest, Category::question})
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

std::optional<SupportTicket::Severity> SupportTicket::severityFromRawValue(const QString &raw)
{
    for (const Severity severity : {Severity::low, Severity::medium, Severity::high, Severity::critical})
        if (rawValue(severity) == raw)
            return severity;
    return std::nullopt;
}

// The wire form of the ticket request, less its "attachments": absent values left out, and
// the four system keys together or not at all.
QJsonObject SupportTicket::toJson() const
{
    QJsonObject object{{QStringLiteral("title"), title},
                       {QStringLiteral("body"), body},
                       {QStringLiteral("category"), rawValue(category)},
                       {QStringLiteral("severity"), rawValue(severity)}};
    if (system) {
        const QString values[] = {system->appVersion, system->appBuild, system->osVersion, system->arch};
        for (int i = 0; i < 4; ++i)
            object.insert(kSystemKeys[i], values[i]);
    }
    if (locale)
        object.insert(QStringLiteral("locale"), *locale);
    return object;
}

std::optional<SupportTicket> SupportTicket::fromJson(const QJsonObject &object)
{
    const auto category = categoryFromRawValue(object.value(QStringLiteral("category")).toString());
    const auto severity = severityFromRawValue(object.value(QStringLiteral("severity")).toString());
    if (!object.value(QStringLiteral("title")).isString() || !object.value(QStringLiteral("body")).isString() || !category || !severity)
        return std::nullopt;
    SupportTicket ticket{object.value(QStringLiteral("title")).toString(), object.value(QStringLiteral("body")).toString(), *category, *severity, {}, {}};
    if (object.contains(kSystemKeys[0]))
        ticket.system = SystemInfo{object.value(kSystemKeys[0]).toString(), object.value(kSystemKeys[1]).toString(),
                                   object.value(kSystemKeys[2]).toString(), object.value(kSystemKeys[3]).toString()};
    if (object.value(QStringLiteral("locale")).isString())
        ticket.locale = object.value(QStringLiteral("locale")).toString();
    return ticket;
}

} // namespace wf
