#pragma once

// A listing of file names shaped like a person's folders (mixed case, accents, digit runs,
// repeated words, several extensions), the same for every run, and timing helpers shared by
// the benchmarks that sort or filter such a listing.

#include "model/FileItem.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringList>

#include <algorithm>
#include <cstdio>

namespace wf::bench {

/// `count` names, the same for every run.
inline QStringList generatedNames(int count)
{
    const QStringList words{
        QStringLiteral("Report"), QStringLiteral("photo"),    QStringLiteral("\u00c9lan"),   QStringLiteral("caf\u00e9"),
        QStringLiteral("Z\u00fcrich"), QStringLiteral("na\u00efve"), QStringLiteral("IMG"),  QStringLiteral("scan"),
        QStringLiteral("\u00c5ngstr\u00f6m"), QStringLiteral("r\u00e9sum\u00e9"), QStringLiteral("DATA"),
        QStringLiteral("notes"), QStringLiteral("Budget"), QStringLiteral("stra\u00dfe"), QStringLiteral("\u00e9t\u00e9"),
        QStringLiteral("Invoice"), QStringLiteral("draft"), QStringLiteral("Mix"), QStringLiteral("ol\u00e1"),
    };
    const QStringList extensions{QStringLiteral(".jpg"), QStringLiteral(".PDF"), QStringLiteral(".txt"), QStringLiteral(""),
                                 QStringLiteral(".tar.gz"), QStringLiteral(".md")};
    QRandomGenerator random(20240501);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString name = words[random.bounded(words.size())];
        if (random.bounded(2))
            name += QLatin1Char(' ') + words[random.bounded(words.size())].toLower();
        name += (random.bounded(2) ? QStringLiteral("_") : QStringLiteral(" ")) + QString::number(random.bounded(100000));
        if (random.bounded(3) == 0)
            name += QLatin1Char('-') + QString::number(random.bounded(1000));
        name += extensions[random.bounded(extensions.size())];
        names.append(name);
    }
    return names;
}

inline QList<FileItem> generatedItems(int count)
{
    QList<FileItem> items;
    items.reserve(count);
    for (const QString &name : generatedNames(count)) {
        FileItem item;
        item.url = QUrl::fromLocalFile(QStringLiteral("/bench/") + name);
        item.name = name;
        items.append(item);
    }
    return items;
}

template<typename List>
double median(List values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// The wall time of one run of a tool in the C.UTF-8 locale, its output thrown away; a negative
/// time when it fails.
inline double toolMs(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tool.setProcessEnvironment(environment);
    tool.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    tool.start(program, arguments);
    // grep answers 1 when nothing matched, which is no failure here.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() > 1) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace wf::bench
