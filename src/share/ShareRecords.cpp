#include "share/ShareRecords.h"

#include "account/MakerServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHashFunctions>
#include <QtCore/QMimeDatabase>

#include <algorithm>

namespace wf {

namespace {

/// The service writes dates as ISO-8601 text; so do the records, so that what toJson() makes
/// reads back through the service's decoder.
QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

template<typename Writer>
void writeSummary(const ShareSummary &s, Writer &out)
{
    out.put("id", s.id)
        .put("url", s.url)
        .put("status", s.status)
        .put("name", s.name)
        .put("kind", s.kind)
        .put("fileCount", s.fileCount)
        .put("sizeBytes", s.sizeBytes)
        .put("downloadCount", s.downloadCount)
        .put("hasPassword", s.hasPassword)
        .put("encrypted", s.encrypted)
        .put("downloadable", s.downloadable)
        .put("expiresAt", dateText(s.expiresAt))
        .put("createdAt", dateText(s.createdAt));
}

template<typename Writer>
void writeCreate(const CreateShareRequest &r, Writer &out)
{
    out.put("name", r.name)
        .put("kind", r.kind)
        .put("sizeBytes", r.sizeBytes)
        .put("contentType", r.contentType)
        .put("fileCount", r.fileCount)
        .put("expiresInHours", r.expiresInHours)
        .put("showName", r.showName)
        .put("note", r.note)
        .put("password", r.password)
        .put("previewBytes", r.previewBytes)
        .put("encrypted", r.encrypted)
        .put("encryptedMeta", r.encryptedMeta)
        .put("allowDownload", r.allowDownload);
}

template<typename Writer>
void writeUpdate(const UpdateShareRequest &r, Writer &out)
{
    out.put("password", r.password)
        .put("removePassword", r.removePassword)
        .put("allowDownload", r.allowDownload)
        .put("expiresInHours", r.expiresInHours);
}

template<typename Writer>
void writePart(const ShareUploadedPart &p, Writer &out)
{
    out.put("partNumber", p.partNumber).put("etag", p.etag);
}

/// Whether `mime` is one of `names` or a kind of one of them.
bool isOrInheritsAny(const QMimeType &mime, std::initializer_list<const char *> names)
{
    return std::ranges::any_of(names, [&](const char *name) { return mime.inherits(QLatin1String(name)); });
}

/// Whether `mime` or one of its ancestors has a name starting with `prefix`.
bool inFamily(const QMimeType &mime, QLatin1StringView prefix)
{
    if (mime.name().startsWith(prefix))
        return true;
    const QStringList ancestors = mime.allAncestors();
    return std::ranges::any_of(ancestors, [&](const QString &name) { return name.startsWith(prefix); });
}

} // namespace

bool hasPreview(ShareKind kind)
{
    return kind == ShareKind::document || kind == ShareKind::image || kind == ShareKind::video;
}

ShareKind shareKindForURL(const QUrl &url)
{
    static const QMimeDatabase database;
    const QString name = url.fileName();
    if (!name.contains(u'.'))
        return ShareKind::other;
    const QMimeType mime = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault())
        return ShareKind::other;
    if (inFamily(mime, QLatin1StringView("image/")))
        return ShareKind::image;
    if (inFamily(mime, QLatin1StringView("video/")))
        return ShareKind::video;
    if (inFamily(mime, QLatin1StringView("audio/")))
        return ShareKind::audio;
    // Office, OpenDocument and EPUB files are zip containers to the MIME database, but to the
    // person they are documents.
    if (inFamily(mime, QLatin1StringView("application/vnd.openxmlformats-officedocument."))
        || inFamily(mime, QLatin1StringView("application/vnd.oasis.opendocument."))
        || mime.inherits(QStringLiteral("application/epub+zip")))
        return ShareKind::document;
    if (isOrInheritsAny(mime, {"application/zip", "application/x-tar", "application/gzip", "application/x-bzip2",
                               "application/x-xz", "application/zstd", "application/x-7z-compressed",
                               "application/vnd.rar"}))
        return ShareKind::archive;
    if (inFamily(mime, QLatin1StringView("text/"))
        || isOrInheritsAny(mime, {"application/pdf", "text/plain", "application/rtf", "application/msword",
                                  "application/vnd.ms-excel", "application/vnd.ms-powerpoint",
                                  "application/postscript"}))
        return ShareKind::document;
    return ShareKind::other;
}

QString shareExpiryTitle(ShareExpiry expiry)
{
    switch (expiry) {
    case ShareExpiry::day:
        //: Share link expiry choice
        return QCoreApplication::translate("ShareExpiry", "24 hours");
    case ShareExpiry::week:
        //: Share link expiry choice
        return QCoreApplication::translate("ShareExpiry", "7 days");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<ShareExpiry> shareExpiryFromHours(qint64 hours)
{
    for (ShareExpiry expiry : kShareExpiries) {
        if (qint64(expiry) == hours)
            return expiry;
    }
    return std::nullopt;
}

// ---- ShareSummary -----------------------------------------------------------------------------

QJsonObject ShareSummary::toJson() const
{
    JsonObjectWriter out;
    writeSummary(*this, out);
    return out.object();
}

Decoded<ShareSummary> ShareSummary::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    ShareSummary s;
    in.required("id", s.id);
    in.required("url", s.url);
    in.required("status", s.status);
    in.required("name", s.name);
    in.required("kind", s.kind);
    in.required("fileCount", s.fileCount);
    in.required("sizeBytes", s.sizeBytes);
    in.required("downloadCount", s.downloadCount);
    in.required("hasPassword", s.hasPassword);
    std::optional<bool> encrypted;
    std::optional<bool> downloadable;
    in.optional("encrypted", encrypted);
    in.optional("downloadable", downloadable);
    s.encrypted = encrypted.value_or(false);
    s.downloadable = downloadable.value_or(true);
    in.required("expiresAt", s.expiresAt);
    in.required("createdAt", s.createdAt);
    return in.finish(std::move(s));
}

size_t qHash(const ShareSummary &s, size_t seed)
{
    return qHashMulti(seed, s.id, s.url, std::to_underlying(s.status), s.name, std::to_underlying(s.kind), s.fileCount,
                      s.sizeBytes, s.downloadCount, s.hasPassword, s.encrypted, s.downloadable, s.expiresAt, s.createdAt);
}

// ---- ShareUsage -------------------------------------------------------------------------------

QJsonObject ShareUsage::toJson() const
{
    return JsonObjectWriter()
        .put("limitBytes", limitBytes)
        .put("usedBytes", usedBytes)
        .put("remainingBytes", remainingBytes)
        .put("periodEndsAt", dateText(periodEndsAt))
        .object();
}

Decoded<ShareUsage> ShareUsage::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    ShareUsage u;
    in.required("limitBytes", u.limitBytes);
    in.required("usedBytes", u.usedBytes);
    in.required("remainingBytes", u.remainingBytes);
    in.required("periodEndsAt", u.periodEndsAt);
    return in.finish(std::move(u));
}

// ---- CreateShareRequest -----------------------------------------------------------------------

QByteArray CreateShareRequest::jsonText() const
{
    OrderedJsonWriter out;
    writeCreate(*this, out);
    return out.text();
}

QJsonObject CreateShareRequest::toJson() const
{
    JsonObjectWriter out;
    writeCreate(*this, out);
    return out.object();
}

Decoded<CreateShareRequest> CreateShareRequest::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    CreateShareRequest r;
    in.required("name", r.name);
    in.required("kind", r.kind);
    in.required("sizeBytes", r.sizeBytes);
    in.required("contentType", r.contentType);
    in.required("fileCount", r.fileCount);
    in.required("expiresInHours", r.expiresInHours);
    in.required("showName", r.showName);
    in.optional("note", r.note);
    in.optional("password", r.password);
    in.optional("previewBytes", r.previewBytes);
    in.required("encrypted", r.encrypted);
    in.optional("encryptedMeta", r.encryptedMeta);
    in.required("allowDownload", r.allowDownload);
    return in.finish(std::move(r));
}

// ---- ShareUpload ------------------------------------------------------------------------------

QJsonObject ShareUpload::toJson() const
{
    if (const auto *single = std::get_if<Single>(&plan))
        return JsonObjectWriter().put("type", QStringLiteral("single")).put("url", single->url).object();
    const auto &parts = std::get<Multipart>(plan);
    return JsonObjectWriter()
        .put("type", QStringLiteral("multipart"))
        .put("partSize", parts.partSize)
        .put("partCount", parts.partCount)
        .object();
}

Decoded<ShareUpload> ShareUpload::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    QString type;
    in.required("type", type);
    if (in.error())
        return std::unexpected(*in.error());
    if (type == QLatin1String("single")) {
        Single single;
        in.required("url", single.url);
        return in.finish(ShareUpload{single});
    }
    if (type == QLatin1String("multipart")) {
        Multipart parts;
        in.required("partSize", parts.partSize);
        in.required("partCount", parts.partCount);
        return in.finish(ShareUpload{parts});
    }
    return std::unexpected(
        DecodingError::dataCorrupted(context.appending(QStringLiteral("type")).codingPath, QStringLiteral("upload type ") + type));
}

// ---- CreatedShare -----------------------------------------------------------------------------

QJsonObject CreatedShare::toJson() const
{
    JsonObjectWriter out;
    writeSummary(summary, out);
    out.put("upload", upload).put("previewUploadUrl", previewUploadUrl).put("uploadExpiresIn", uploadExpiresIn);
    return out.object();
}

Decoded<CreatedShare> CreatedShare::fromJson(const QJsonValue &json, const JsonContext &context)
{
    Decoded<ShareSummary> summary = ShareSummary::fromJson(json, context);
    if (!summary)
        return std::unexpected(std::move(summary.error()));
    JsonObjectReader in(json, context);
    CreatedShare created;
    created.summary = std::move(*summary);
    in.required("upload", created.upload);
    in.optional("previewUploadUrl", created.previewUploadUrl);
    in.required("uploadExpiresIn", created.uploadExpiresIn);
    return in.finish(std::move(created));
}

// ---- parts ------------------------------------------------------------------------------------

QJsonObject SharePartURL::toJson() const
{
    return JsonObjectWriter().put("partNumber", partNumber).put("url", url).object();
}

Decoded<SharePartURL> SharePartURL::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    SharePartURL part;
    in.required("partNumber", part.partNumber);
    in.required("url", part.url);
    return in.finish(std::move(part));
}

QByteArray ShareUploadedPart::jsonText() const
{
    OrderedJsonWriter out;
    writePart(*this, out);
    return out.text();
}

QJsonObject ShareUploadedPart::toJson() const
{
    JsonObjectWriter out;
    writePart(*this, out);
    return out.object();
}

Decoded<ShareUploadedPart> ShareUploadedPart::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    ShareUploadedPart part;
    in.required("partNumber", part.partNumber);
    in.required("etag", part.etag);
    return in.finish(std::move(part));
}

// ---- UpdateShareRequest -----------------------------------------------------------------------

QByteArray UpdateShareRequest::jsonText() const
{
    OrderedJsonWriter out;
    writeUpdate(*this, out);
    return out.text();
}

QJsonObject UpdateShareRequest::toJson() const
{
    JsonObjectWriter out;
    writeUpdate(*this, out);
    return out.object();
}

Decoded<UpdateShareRequest> UpdateShareRequest::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    UpdateShareRequest r;
    in.optional("password", r.password);
    in.optional("removePassword", r.removePassword);
    in.optional("allowDownload", r.allowDownload);
    in.optional("expiresInHours", r.expiresInHours);
    return in.finish(std::move(r));
}

// ---- the client's own records -----------------------------------------------------------------

namespace ShareClientRecords {

QByteArray PartsRequest::jsonText() const
{
    return OrderedJsonWriter().put("partNumbers", partNumbers).text();
}

QJsonObject PartsReply::toJson() const
{
    return JsonObjectWriter().put("parts", parts).object();
}

Decoded<PartsReply> PartsReply::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    PartsReply reply;
    in.required("parts", reply.parts);
    return in.finish(std::move(reply));
}

QByteArray CompletionRequest::jsonText() const
{
    if (!parts)
        return QByteArrayLiteral("{}");
    // Each part's keys in their documented order, which an object value would sort.
    QByteArray list = QByteArrayLiteral("[");
    for (const ShareUploadedPart &part : *parts) {
        if (list.size() > 1)
            list += ',';
        list += part.jsonText();
    }
    return QByteArrayLiteral("{\"parts\":") + list + "]}";
}

QJsonObject APIError::Details::toJson() const
{
    JsonObjectWriter out;
    out.put("remainingBytes", remainingBytes);
    if (periodEndsAt)
        out.put("periodEndsAt", dateText(*periodEndsAt));
    return out.object();
}

Decoded<APIError::Details> APIError::Details::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Details details;
    in.optional("remainingBytes", details.remainingBytes);
    in.optional("periodEndsAt", details.periodEndsAt);
    return in.finish(std::move(details));
}

QJsonObject APIError::toJson() const
{
    return JsonObjectWriter().put("error", error).put("details", details).object();
}

Decoded<APIError> APIError::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    APIError error;
    in.optional("error", error.error);
    in.optional("details", error.details);
    return in.finish(std::move(error));
}

} // namespace ShareClientRecords

// ---- addresses ----------------------------------------------------------------------------

bool namesOnlyServiceAddresses(const ShareSummary &summary)
{
    return MakerServices::isAllowedAddress(summary.url);
}

bool namesOnlyServiceAddresses(const QList<ShareSummary> &summaries)
{
    return std::ranges::all_of(summaries, [](const ShareSummary &summary) { return namesOnlyServiceAddresses(summary); });
}

bool namesOnlyServiceAddresses(const CreatedShare &created)
{
    if (!namesOnlyServiceAddresses(created.summary))
        return false;
    if (created.previewUploadUrl && !MakerServices::isAllowedAddress(*created.previewUploadUrl))
        return false;
    const auto *single = std::get_if<ShareUpload::Single>(&created.upload.plan);
    return !single || MakerServices::isAllowedAddress(single->url);
}

bool namesOnlyServiceAddresses(const ShareClientRecords::PartsReply &reply)
{
    return std::ranges::all_of(reply.parts, [](const SharePartURL &part) { return MakerServices::isAllowedAddress(part.url); });
}

} // namespace wf
