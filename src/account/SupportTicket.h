#pragma once

#include "account/SystemInfo.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// One message to the maker's support service, as the support draft builds it.
struct SupportTicket {
    enum class Category { bug, featureRequest, question };
    enum class Severity { low, medium, high, critical };

    QString title;
    QString body; ///< Markdown, as typed (trimmed)
    Category category = Category::question;
    Severity severity = Severity::medium;
    std::optional<SystemInfo> system;
    std::optional<QString> locale; ///< "en_GB"

    friend bool operator==(const SupportTicket &, const SupportTicket &) = default;

    /// The wire values: "BUG", "FEATURE_REQUEST", "QUESTION"; "LOW" … "CRITICAL".
    static QString rawValue(Category category);
    static QString rawValue(Severity severity);
    static std::optional<Category> categoryFromRawValue(const QString &raw);
    static std::optional<Severity> severityFromRawValue(const QString &raw);

    QJsonObject toJson() const;
    static std::optional<SupportTicket> fromJson(const QJsonObject &object);
};

} // namespace wf
