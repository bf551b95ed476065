#include "settings/Acknowledgement.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QMutex>

namespace wf {

namespace {

struct Loaded {
    QMutex mutex;
    std::optional<QString> path; ///< a test's file in place of the resource
    std::optional<QList<Acknowledgement>> records;
};

Loaded &loaded()
{
    static Loaded state;
    return state;
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isHorizontalSpace(line[start]))
        ++start;
    while (end > start && isHorizontalSpace(line[end - 1]))
        --end;
    return line.sliced(start, end - start).toString();
}

void appendParagraphs(const QString &text, QStringList &paragraphs)
{
    for (const QString &block : text.split(QStringLiteral("\n\n"))) {
        QStringList lines;
        for (QStringView line : QStringView(block).split(u'\n', Qt::SkipEmptyParts)) {
            QString trimmed = trimmedHorizontally(line);
            if (!trimmed.isEmpty())
                lines.append(std::move(trimmed));
        }
        QString paragraph = lines.join(u' ');
        if (!paragraph.isEmpty())
            paragraphs.append(std::move(paragraph));
    }
}

} // namespace

std::optional<Acknowledgement> Acknowledgement::fromJson(const QJsonObject &object)
{
    const auto string = [&object](const char *key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    const std::optional<QString> name = string("name");
    const std::optional<QString> version = string("version");
    const std::optional<QString> url = string("url");
    const std::optional<QString> license = string("license");
    const std::optional<QString> text = string("text");
    if (!name || !version || !url || !license || !text)
        return std::nullopt;
    const QUrl home(*url, QUrl::StrictMode);
    if (url->isEmpty() || !home.isValid())
        return std::nullopt;
    Acknowledgement record{*name, *version, home, *license, *text, std::nullopt};
    const QJsonValue notice = object.value(QLatin1String("notice"));
    if (notice.isString())
        record.notice = notice.toString();
    else if (!notice.isUndefined() && !notice.isNull())
        return std::nullopt;
    return record;
}

QJsonObject Acknowledgement::toJson() const
{
    QJsonObject object{{QStringLiteral("name"), name},       {QStringLiteral("version"), version},
                       {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                       {QStringLiteral("license"), license}, {QStringLiteral("text"), text}};
    if (notice)
        object.insert(QStringLiteral("notice"), *notice);
    return object;
}

QList<Acknowledgement> Acknowledgement::decodeList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<Acknowledgement> records;
    for (const QJsonValue &value : document.array()) {
        std::optional<Acknowledgement> record = value.isObject() ? fromJson(value.toObject()) : std::nullopt;
        if (!record)
            return {};
        records.append(std::move(*record));
    }
    return records;
}

QString Acknowledgement::resourcePath()
{
    return QStringLiteral(":/Acknowledgements.json");
}

QList<Acknowledgement> Acknowledgement::all()
{
    Loaded &state = loaded();
    const QMutexLocker lock(&state.mutex);
    if (!state.records) {
        QFile file(state.path.value_or(resourcePath()));
        state.records = file.open(QIODevice::ReadOnly) ? decodeList(file.readAll()) : QList<Acknowledgement>();
    }
    return *state.records;
}

void Acknowledgement::setResourcePathForTesting(const std::optional<QString> &path)
{
    Loaded &state = loaded();
    const QMutexLocker lock(&state.mutex);
    state.path = path;
    state.records.reset();
}

QStringList Acknowledgement::paragraphs(const Acknowledgement &record)
{
    QStringList paragraphs;
    appendParagraphs(record.text, paragraphs);
    if (record.notice)
        appendParagraphs(*record.notice, paragraphs);
    return paragraphs;
}

QString Acknowledgement::linkText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded).remove(QStringLiteral("https://"));
}

} // namespace wf
