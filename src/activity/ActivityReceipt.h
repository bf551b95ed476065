#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <expected>
#include <optional>

namespace wf {

class ExactJsonValue;
class ExactJsonWriter;
struct DecodingError;

/// The proof of a copy kept with its activity entry (a card offload, a device import): what
/// arrived intact where. The transfer queue stores it and passes it on unchanged.
struct ActivityReceipt {
    QString source;                     ///< the card or device the files came from
    int files = 0;                      ///< files handled
    int verified = 0;                   ///< files that arrived intact
    int alreadyThere = 0;               ///< files an earlier run had already copied
    QStringList destinations;           ///< the folders (drives) that received a copy
    QStringList missing;                ///< expected destination drives that were not attached
    std::optional<QString> checksum;    ///< the checksum that proved the copies; none when sizes were compared
    std::optional<bool> safeToFormat;   ///< every file has a checked copy on every drive
    QDateTime started;
    QDateTime finished;

    /// The stored form: the field names as keys; `checksum` and `safeToFormat` left out when absent.
    void writeJson(ExactJsonWriter &writer) const;
    static std::expected<ActivityReceipt, DecodingError> readJson(const ExactJsonValue &json, const QStringList &path);

    friend bool operator==(const ActivityReceipt &, const ActivityReceipt &) = default;
};

} // namespace wf
