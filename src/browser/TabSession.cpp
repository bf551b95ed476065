#include "browser/TabSession.h"

namespace wf {

QJsonObject TabSession::Shown::toJson() const
{
    return JsonObjectWriter()
        .put("view", view)
        .put("sort", sort)
        .put("ascending", ascending)
        .put("then", then)
        .put("thenAscending", thenAscending)
        .object();
}

Decoded<TabSession::Shown> TabSession::Shown::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Shown shown;
    in.required("view", shown.view);
    in.required("sort", shown.sort);
    in.required("ascending", shown.ascending);
    in.optional("then", shown.then);
    in.required("thenAscending", shown.thenAscending);
    return in.finish(std::move(shown));
}

} // namespace wf
