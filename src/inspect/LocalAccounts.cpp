#include "inspect/LocalAccounts.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include <pwd.h>

namespace wf {

namespace {

std::optional<quint32> unsignedNumber(QByteArrayView text)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    if (!ok || value > 0xffffffffull)
        return std::nullopt;
    return quint32(value);
}

} // namespace

UserIdRange UserIdRange::fromLoginDefs(const QByteArray &loginDefs)
{
    UserIdRange range;
    for (const QByteArray &raw : loginDefs.split('\n')) {
        const QByteArrayView line = QByteArrayView(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // "KEY<blanks>VALUE"
        qsizetype blank = 0;
        while (blank < line.size() && line[blank] != ' ' && line[blank] != '\t')
            ++blank;
        const QByteArrayView key = line.first(blank);
        const std::optional<quint32> value = unsignedNumber(line.sliced(blank));
        if (!value)
            continue;
        if (key == "UID_MIN")
            range.first = *value;
        else if (key == "UID_MAX")
            range.last = *value;
    }
    return range;
}

QStringList localAccountNamesFrom(const QByteArray &passwdLines, const QByteArray &loginDefs)
{
    const UserIdRange range = UserIdRange::fromLoginDefs(loginDefs);
    QStringList names;
    for (const QByteArray &line : passwdLines.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3 || fields[0].isEmpty())
            continue;
        const std::optional<quint32> uid = unsignedNumber(fields[2]);
        if (uid && range.contains(*uid))
            names.append(QString::fromLocal8Bit(fields[0]));
    }
    // Code point order, not the locale's: QString's operator< compares UTF-16 units, which
    // orders as code points for everything a passwd name holds.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QStringList localAccountNames()
{
    QByteArray loginDefs;
    QFile defs(QStringLiteral("/etc/login.defs"));
    if (defs.open(QIODevice::ReadOnly))
        loginDefs = defs.readAll();

    // getpwent_r walks one enumeration per process: two walks at once would share it.
    static std::mutex enumeration;
    QByteArray lines;
    {
        const std::lock_guard lock(enumeration);
        std::vector<char> buffer(4096);
        ::setpwent();
        for (;;) {
            passwd record{};
            passwd *found = nullptr;
            const int error = ::getpwent_r(&record, buffer.data(), buffer.size(), &found);
            if (error == ERANGE && buffer.size() < (1u << 20)) {
                buffer.resize(buffer.size() * 2);
                continue;
            }
            if (error != 0 || !found)
                break;
            lines += QByteArray(found->pw_name) + "::" + QByteArray::number(quint32(found->pw_uid)) + '\n';
        }
        ::endpwent();
    }
    return localAccountNamesFrom(lines, loginDefs);
}

} // namespace wf
