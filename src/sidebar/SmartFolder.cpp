#include "sidebar/SmartFolder.h"

#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QUuid>

namespace wf {

QString SmartFolder::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QUrl SmartFolder::scopeURL() const
{
    return platform::fileUrl(scopePath ? *scopePath : QDir::homePath());
}

QUrl SmartFolder::locationURL() const
{
    return QUrl(QLatin1String(kScheme) + QStringLiteral("://") + id);
}

QJsonObject SmartFolder::toJson() const
{
    return JsonObjectWriter()
        .put("id", id)
        .put("name", name)
        .put("query", query)
        .put("scopePath", scopePath)
        .put("options", options)
        .object();
}

Decoded<SmartFolder> SmartFolder::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    SmartFolder folder;
    in.required("id", folder.id);
    in.required("name", folder.name);
    in.required("query", folder.query);
    in.optional("scopePath", folder.scopePath);
    in.required("options", folder.options);
    return in.finish(std::move(folder));
}

} // namespace wf
