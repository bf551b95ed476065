#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// One open-source component Wrenfold is built with, and its licence: a record of the
/// application's ":/Acknowledgements.json" (an array of such objects, in the order shown),
/// which scripts/make-acknowledgements writes from the installed packages' copyright files.
/// Identified by `name`.
struct Acknowledgement {
    QString name;
    QString version;
    QUrl url;                      ///< the component's home page
    QString license;               ///< the licence's name, shown after the version
    QString text;                  ///< the licence text
    std::optional<QString> notice; ///< further text shown after the licence; none when absent or null

    friend bool operator==(const Acknowledgement &, const Acknowledgement &) = default;

    /// A record of the five required strings ("url" one that parses as a URL) and "notice",
    /// absent, null or a string; other keys are ignored. None for anything else. Pure.
    static std::optional<Acknowledgement> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    /// The records of a JSON array of them, in order; empty when the data is not such an array
    /// or any element is not a record: no partial list. Pure.
    static QList<Acknowledgement> decodeList(const QByteArray &json);

    /// The records of the resource, read and decoded on first use and kept for the process;
    /// empty when it is missing, unreadable or does not decode. Any thread; the first call
    /// reads the resource.
    static QList<Acknowledgement> all();
    /// ":/Acknowledgements.json".
    static QString resourcePath();
    /// Reads `path` in place of the resource from the next all() on (none: the resource again),
    /// forgetting the records read so far (tests).
    static void setResourcePathForTesting(const std::optional<QString> &path);

    /// The paragraphs shown for a record: the text's blocks, then the notice's, split at blank
    /// lines; each block's lines trimmed of spaces and tabs and joined by one space; empty
    /// ones dropped. Pure.
    static QStringList paragraphs(const Acknowledgement &record);
    /// The link's text for a home page: the URL with every "https://" taken out. Pure.
    static QString linkText(const QUrl &url);
};

} // namespace wf
