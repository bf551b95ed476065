#include "platform/CountedText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

namespace wf::platform {

namespace {

/// `text` with the count Qt wrote for "%n" in plain digits written as the locale writes it
/// ("100,000"): only where those digits stand alone, never inside a longer number.
QString localizedCount(QString text, qint64 count)
{
    const QString plain = QString::number(count);
    const QString local = QLocale().toString(count);
    if (plain == local)
        return text;
    for (qsizetype at = text.indexOf(plain); at >= 0; at = text.indexOf(plain, at)) {
        const qsizetype end = at + plain.size();
        const bool alone = (at == 0 || !text.at(at - 1).isDigit()) && (end == text.size() || !text.at(end).isDigit());
        if (!alone) {
            at = end;
            continue;
        }
        text.replace(at, plain.size(), local);
        at += local.size();
    }
    return text;
}

} // namespace

QString countedText(const char *context, const char *key, const char *singular, qint64 count)
{
    const QString looked = QCoreApplication::translate(context, key, nullptr, int(count));
    if (count == 1) {
        QString untranslated = QString::fromUtf8(key);
        untranslated.replace(QLatin1String("%Ln"), QLatin1String("1")).replace(QLatin1String("%n"), QLatin1String("1"));
        if (looked == untranslated)
            return QString::fromUtf8(singular);
    }
    return localizedCount(looked, count);
}

QString withLocalCount(const QString &text, qint64 count)
{
    return localizedCount(text, count);
}

QString localNumber(qint64 count) { return QLocale().toString(count); }

} // namespace wf::platform
