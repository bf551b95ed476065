#pragma once

// The line protocol of the window test children: the parent test writes one command per line
// on the child's standard input and reads one reply line per command.

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QSocketNotifier>
#include <QtCore/QStringList>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace wf::test {

/// The answer to "where": a window's place on the screen, "at x y w h".
inline QString whereAnswer(const QRect &at)
{
    return QStringLiteral("at %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
}

/// Writes one reply line and flushes it, so the parent's read never waits on a buffer.
inline void reply(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

/// Calls `handle` with the words of every line read from standard input; the end of the input
/// quits the application.
inline void readCommands(QObject *context, std::function<void(const QStringList &words)> handle)
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, context);
    auto *pending = new QByteArray;
    QObject::connect(input, &QObject::destroyed, [pending] { delete pending; });
    QObject::connect(input, &QSocketNotifier::activated, context, [pending, handle = std::move(handle)] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending->append(buffer, n);
        qsizetype end;
        while ((end = pending->indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(pending->left(end)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            pending->remove(0, end + 1);
            handle(words);
        }
    });
}

} // namespace wf::test
