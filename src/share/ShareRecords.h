#pragma once

#include "model/JsonCodec.h"
#include "model/RawValue.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <array>
#include <optional>
#include <variant>

namespace wf {

// The records the share service and the app exchange. Replies are decoded with
// sharedISO8601Decoder() (dates are ISO-8601 text); a required key that is missing or null,
// a wrong type, an unknown case or an unreadable URL or date fails the whole reply. Requests
// are written with writeJson(), keys in the order the service documents them, optional
// fields left out when unset: no request carries a null. Pure; any thread.

/// What a link carries.
enum class ShareKind { document, image, video, audio, archive, folder, other };
template<>
inline constexpr auto rawValueTable<ShareKind> = std::to_array<RawValueEntry<ShareKind>>({
    {ShareKind::document, "DOCUMENT"},
    {ShareKind::image, "IMAGE"},
    {ShareKind::video, "VIDEO"},
    {ShareKind::audio, "AUDIO"},
    {ShareKind::archive, "ARCHIVE"},
    {ShareKind::folder, "FOLDER"},
    {ShareKind::other, "OTHER"},
});

/// Whether a link of this kind gets a preview image: documents, images and videos.
bool hasPreview(ShareKind kind);
/// The kind of a file from its name's extension alone (nothing is read): image, video, audio,
/// archive, then document, else other. Never `folder`. Any thread.
ShareKind shareKindForURL(const QUrl &url);

/// A link's state on the service.
enum class ShareStatus { uploading, ready, revoked, suspended };
template<>
inline constexpr auto rawValueTable<ShareStatus> = std::to_array<RawValueEntry<ShareStatus>>({
    {ShareStatus::uploading, "UPLOADING"},
    {ShareStatus::ready, "READY"},
    {ShareStatus::revoked, "REVOKED"},
    {ShareStatus::suspended, "SUSPENDED"},
});

/// The lifetimes a person can choose; the value is the number of hours.
enum class ShareExpiry : int { day = 24, week = 168 };
/// day, then week.
inline constexpr std::array<ShareExpiry, 2> kShareExpiries = {ShareExpiry::day, ShareExpiry::week};
/// "24 hours" or "7 days". GUI thread (translated).
QString shareExpiryTitle(ShareExpiry expiry);
/// The expiry of an hour count; none for any count but 24 and 168.
std::optional<ShareExpiry> shareExpiryFromHours(qint64 hours);

/// One link as the service reports it. Equal only when every field is.
struct ShareSummary {
    QString id{};
    QUrl url{};
    ShareStatus status = ShareStatus::ready;
    QString name{};
    ShareKind kind = ShareKind::other;
    qint64 fileCount = 0;
    qint64 sizeBytes = 0;
    qint64 downloadCount = 0;
    bool hasPassword = false;
    bool encrypted = false;
    bool downloadable = true;
    QDateTime expiresAt{};
    QDateTime createdAt{};

    QJsonObject toJson() const;
    static Decoded<ShareSummary> fromJson(const QJsonValue &json, const JsonContext &context = {});
    friend bool operator==(const ShareSummary &, const ShareSummary &) = default;
};
size_t qHash(const ShareSummary &summary, size_t seed = 0);

/// The sending allowance of the current period.
struct ShareUsage {
    qint64 limitBytes = 0;
    qint64 usedBytes = 0;
    qint64 remainingBytes = 0;
    QDateTime periodEndsAt;

    QJsonObject toJson() const;
    static Decoded<ShareUsage> fromJson(const QJsonValue &json, const JsonContext &context = {});
    friend bool operator==(const ShareUsage &, const ShareUsage &) = default;
};

/// The body of the call that makes a link.
struct CreateShareRequest {
    QString name;
    ShareKind kind = ShareKind::other;
    qint64 sizeBytes = 0;
    QString contentType;
    qint64 fileCount = 0;
    qint64 expiresInHours = qint64(ShareExpiry::day);
    bool showName = false;
    std::optional<QString> note;
    std::optional<QString> password;
    std::optional<qint64> previewBytes;
    bool encrypted = false;
    std::optional<QString> encryptedMeta;
    bool allowDownload = true;

    QByteArray jsonText() const;
    QJsonObject toJson() const;
    static Decoded<CreateShareRequest> fromJson(const QJsonValue &json, const JsonContext &context = {});
    friend bool operator==(const CreateShareRequest &, const CreateShareRequest &) = default;
};

/// How the payload is uploaded: to one address, or in parts whose addresses are asked for.
struct ShareUpload {
    struct Single {
        QUrl url;
        friend bool operator==(const Single &, const Single &) = default;
    };
    struct Multipart {
        qint64 partSize = 0;
        qint64 partCount = 0;
        friend bool operator==(const Multipart &, const Multipart &) = default;
    };
    std::variant<Single, Multipart> plan;

    QJsonObject toJson() const;
    static Decoded<ShareUpload> fromJson(const QJsonValue &json, const JsonContext &context = {});
    friend bool operator==(const ShareUpload &, const ShareUpload &) = default;
};

/// The reply of the call that makes a link: the link itself (the same object's keys), and
/// where its payload and preview go.
struct CreatedShare {
    ShareSummary summary;
    ShareUpload upload;
    std::optional<QUrl> previewUploadUrl;
    qint64 uploadExpiresIn = 0;

    QJsonObject toJson() const;
    static Decoded<CreatedShare> fromJson(const QJsonValue &json, const JsonContext &context = {});
    friend bool operator==(const CreatedShare &, const CreatedShare &) = default;
};

/// One upload address of a payload sent in parts.
struct SharePartURL {
    qint64 partNumber = 0;
    QUrl url;

    QJsonObject toJson() const;
    static Decoded<SharePartURL> fromJson(const QJsonValue &json, const JsonContext &context = {});
    friend bool operator==(const SharePartURL &, const SharePartURL &) = default;
};

/// One part as its upload confirmed it.
struct ShareUploadedPart {
    qint64 partNumber = 0;
    QString etag;

    QByteArray jsonText() const;
    QJsonObject toJson() const;
    static Decoded<ShareUploadedPart> fromJson(const QJsonValue &json, const JsonContext &context = {});
    friend bool operator==(const ShareUploadedPart &, const ShareUploadedPart &) = default;
};

/// The body of the call that changes a link; only the fields set are sent.
struct UpdateShareRequest {
    std::optional<QString> password;
    std::optional<bool> removePassword;
    std::optional<bool> allowDownload;
    std::optional<qint64> expiresInHours;

    QByteArray jsonText() const;
    QJsonObject toJson() const;
    static Decoded<UpdateShareRequest> fromJson(const QJsonValue &json, const JsonContext &context = {});
    friend bool operator==(const UpdateShareRequest &, const UpdateShareRequest &) = default;
};

/// The bodies and replies of the client's own calls.
namespace ShareClientRecords {

/// Asks for the addresses of some parts: {"partNumbers": [...]}.
struct PartsRequest {
    QList<qint64> partNumbers;
    QByteArray jsonText() const;
};

/// {"parts": [SharePartURL...]}.
struct PartsReply {
    QList<SharePartURL> parts;
    QJsonObject toJson() const;
    static Decoded<PartsReply> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

/// Ends an upload: {"parts": [...]} when parts are given, else {}.
struct CompletionRequest {
    std::optional<QList<ShareUploadedPart>> parts;
    QByteArray jsonText() const;
};

/// A refusal's body: a code and, for the allowance, what is left and until when.
struct APIError {
    struct Details {
        std::optional<qint64> remainingBytes;
        std::optional<QDateTime> periodEndsAt;
        QJsonObject toJson() const;
        static Decoded<Details> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };
    std::optional<QString> error;
    std::optional<Details> details;
    QJsonObject toJson() const;
    static Decoded<APIError> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

} // namespace ShareClientRecords

/// Whether every address a reply names (a link's own, its upload, preview and part addresses)
/// is one the app may follow: https, or http to 127.0.0.1, as MakerServices::isAllowedAddress()
/// says. A reply's addresses are the service's text: a "file:" one would write over a local
/// file. Records that name none are always true. Pure.
bool namesOnlyServiceAddresses(const ShareSummary &summary);
bool namesOnlyServiceAddresses(const QList<ShareSummary> &summaries);
bool namesOnlyServiceAddresses(const CreatedShare &created);
bool namesOnlyServiceAddresses(const ShareClientRecords::PartsReply &reply);
template<typename T>
bool namesOnlyServiceAddresses(const T &)
{
    return true;
}

} // namespace wf
