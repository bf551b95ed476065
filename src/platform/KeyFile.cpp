/*
 * Parsing cuts the bytes into lines and stores values trimmed but with their escapes intact, since
 * a list has to tell an escaped separator from a real one before anything is unescaped. The
 * accessors look up group and key on each call and undo escapes only in what they return.
 * Malformed lines, and keys outside an open group, are dropped without an error.
 */
#include "KeyFile.h"

namespace wf::platform {

namespace {

// Undoes the string escapes of a value (list() splits at unescaped ";" first).
QString unescaped(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        // A lone backslash at the very end has nothing to escape and stays as it is.
        if (c != u'\\' || i + 1 == raw.size()) {
            out.append(c);
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's': out.append(u' '); break;
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case '\\': out.append(u'\\'); break;
        default:
            // An unknown escape ("\;" outside a list) is kept as written.
            out.append(u'\\');
            out.append(next);
            break;
        }
    }
    return out;
}

} // namespace

KeyFile KeyFile::parse(QByteArrayView text)
{
    KeyFile file;
    // Points into the hash, where a new group may move the entries, so every header line sets it
    // afresh.
    QHash<QString, QString> *group = nullptr;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        // Trimming also removes the "\r" of CRLF line ends.
        const QString line = QString::fromUtf8(text.sliced(start, end - start)).trimmed();
        start = end + 1;

        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // A header must close on the same line; anything else ends the group, so that keys
            // after a broken header are not taken for the previous group's.
            group = line.endsWith(u']') && line.size() > 2 ? &file.m_groups[line.mid(1, line.size() - 2)] : nullptr;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!group || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!key.isEmpty())
            group->insert(key, line.mid(equals + 1).trimmed());
    }
    return file;
}

std::optional<QString> KeyFile::value(const QString &group, const QString &key) const
{
    const auto g = m_groups.constFind(group);
    if (g == m_groups.cend())
        return std::nullopt;
    const auto v = g->constFind(key);
    if (v == g->cend())
        return std::nullopt;
    return unescaped(*v);
}

QStringList KeyFile::list(const QString &group, const QString &key) const
{
    const auto g = m_groups.constFind(group);
    if (g == m_groups.cend())
        return {};
    const auto v = g->constFind(key);
    if (v == g->cend())
        return {};
    QStringList items;
    QString raw;
    const QString &text = *v;
    // Runs one step past the last character, so that an item without a closing ";" is still added.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u';') {
            if (const QString item = unescaped(raw); !item.isEmpty())
                items.append(item);
            raw.clear();
        } else if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u';') {
            raw.append(u';');
            ++i;
        } else if (text[i] == u'\\' && i + 1 < text.size()) {
            // Copies the escape as a pair, so its second character is not read as the start of
            // another: in "a\\;b" the two backslashes go together and the ";" still splits, giving
            // "a\" and "b".
            raw.append(text[i]);
            raw.append(text[++i]);
        } else {
            raw.append(text[i]);
        }
    }
    return items;
}

bool KeyFile::boolean(const QString &group, const QString &key) const
{
    // A missing key gives an empty optional, which never equals "true".
    return value(group, key) == u"true";
}

} // namespace wf::platform
