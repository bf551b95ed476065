#pragma once

#include "model/JsonCodec.h"
#include "search/SearchOptionsJson.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// A saved search of the sidebar: its name, its text, its filters and the folder it searches.
/// Identified by `id` alone: two records with one id are equal whatever else they hold.
struct SmartFolder {
    static constexpr char kScheme[] = "wrenfold-smart";

    QString id; ///< an upper-case UUID, "8F0C…-…"
    QString name;
    QString query;
    std::optional<QString> scopePath; ///< none: the search runs in the home folder
    SearchOptions options;

    /// A fresh id: a new UUID in upper case, without braces.
    static QString newId();

    /// The saved scope folder as a file URL, else the home folder.
    QUrl scopeURL() const;
    /// The saved search's own location, "wrenfold-smart://" and the id.
    QUrl locationURL() const;

    /// {"id","name","query","options"} and "scopePath" only when there is one. Pure.
    QJsonObject toJson() const;
    /// "id", "name", "query" and "options" are required; "scopePath" absent or null is none. Pure.
    static Decoded<SmartFolder> fromJson(const QJsonValue &json, const JsonContext &context = {});

    friend bool operator==(const SmartFolder &a, const SmartFolder &b) { return a.id == b.id; }
};

inline size_t qHash(const SmartFolder &folder, size_t seed = 0)
{
    return qHash(folder.id, seed);
}

} // namespace wf
