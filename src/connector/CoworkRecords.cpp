#include "connector/CoworkRecords.h"

#include "model/ExactJson.h"

namespace wf {

std::optional<CoworkRequest> CoworkRequest::decode(QByteArrayView line)
{
    const std::optional<CoworkValue> parsed = CoworkValue::parse(line);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const CoworkValue *id = parsed->member(QStringLiteral("id"));
    const CoworkValue *tool = parsed->member(QStringLiteral("tool"));
    const CoworkValue *arguments = parsed->member(QStringLiteral("arguments"));
    if (!id || !id->isString() || !tool || !tool->isString() || !arguments || !arguments->isObject())
        return std::nullopt;
    return CoworkRequest{id->string(), tool->string(), arguments->object()};
}

CoworkResponse CoworkResponse::success(QString id, CoworkValue result)
{
    return {std::move(id), true, std::move(result), std::nullopt};
}

CoworkResponse CoworkResponse::failure(QString id, QString error)
{
    return {std::move(id), false, std::nullopt, std::move(error)};
}

CoworkResponse CoworkResponse::notARequest()
{
    return failure(QString(), QStringLiteral("That is not a request Wrenfold understands."));
}

QByteArray CoworkResponse::line() const
{
    ExactJsonWriter writer;
    writer.beginObject();
    writer.put("id", id);
    writer.put("ok", ok);
    if (result) {
        writer.key("result");
        result->writeJson(writer);
    }
    writer.put("error", error);
    writer.endObject();
    if (writer.failed())
        return failure(id, QStringLiteral("Wrenfold could not write its answer.")).line();
    QByteArray text = writer.text();
    text.append('\n');
    return text;
}

QList<QByteArray> CoworkLineReader::append(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    if (m_overflowed)
        return lines;
    // What waited before holds no line feed: only the new bytes are searched.
    const qsizetype searched = m_pending.size();
    m_pending.append(bytes);
    qsizetype start = 0;
    for (qsizetype feed = m_pending.indexOf('\n', searched); feed >= 0; feed = m_pending.indexOf('\n', start)) {
        if (feed > start)
            lines.append(m_pending.mid(start, feed - start));
        start = feed + 1;
    }
    m_pending.remove(0, start);
    if (m_pending.size() > kMaxPending) {
        m_overflowed = true;
        m_pending.clear();
    }
    return lines;
}

} // namespace wf
