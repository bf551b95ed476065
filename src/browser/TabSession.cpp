#include "browser/TabSession.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"

namespace wf {

namespace {

const QString kKeyString = QLatin1String(TabSession::kKey);

} // namespace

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

void TabSession::setPanes(PaneLayout layout, const QStringList &urls, const QList<Shown> &views)
{
    paneLayout = rawValue(layout);
    paneURLs = urls;
    paneViews = views;
    secondaryURL = urls.isEmpty() ? std::nullopt : std::optional<QString>(urls.first());
    splitHorizontal = layout == PaneLayout::stack2;
}

QJsonObject TabSession::toJson() const
{
    return JsonObjectWriter()
        .put("urls", urls)
        .put("activeIndex", activeIndex)
        .put("secondaryURL", secondaryURL)
        .put("splitHorizontal", splitHorizontal ? std::optional<bool>(true) : std::nullopt)
        .put("paneLayout", paneLayout)
        .put("paneURLs", paneURLs)
        .put("views", views)
        .put("paneViews", paneViews)
        .object();
}

Decoded<TabSession> TabSession::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    TabSession session;
    std::optional<bool> splitHorizontal;
    in.required("urls", session.urls);
    in.required("activeIndex", session.activeIndex);
    in.optional("secondaryURL", session.secondaryURL);
    in.optional("splitHorizontal", splitHorizontal);
    in.optional("paneLayout", session.paneLayout);
    in.optional("paneURLs", session.paneURLs);
    in.optional("views", session.views);
    in.optional("paneViews", session.paneViews);
    session.splitHorizontal = splitHorizontal.value_or(false);
    return in.finish(std::move(session));
}

std::optional<TabSession> TabSession::load(const platform::DefaultsStore &defaults)
{
    return storedRecord::load<TabSession>(defaults, kKeyString);
}

void TabSession::save(platform::DefaultsStore &defaults) const
{
    storedRecord::save(defaults, kKeyString, *this);
}

} // namespace wf
