#pragma once

#include "support/LoopbackPorts.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

namespace wf::test {

// An SSH server of python3-asyncssh on a free loopback port, for what the real sshd cannot do
// without a system account: password sign-in as "ann" (or the empty user) with "s3cret-pw",
// and keyboard-interactive rounds played from a script. It serves SFTP rooted in a folder of
// its own and records every answer, stat and realpath it receives. It stops with the fixture.
class AsyncSshServer
{
public:
    static inline const QString password = QStringLiteral("s3cret-pw");

    /// One keyboard-interactive prompt and whether it echoes.
    struct Prompt {
        QString text;
        bool echo = false;
    };

    struct Options {
        bool keyboardInteractive = false;   ///< offers only that method, playing `rounds`
        QList<QList<Prompt>> rounds;
        double realpathDelaySeconds = 0;    ///< each realpath answers this late
        bool ipv6 = false;                  ///< listens on ::1 too
        QString hostKey;                    ///< a private host key file to serve; empty: a new Ed25519 key
        bool oddFiles = false;              ///< odd paths as the script's --odd-files tells
        int manyEntries = 0;                ///< entries of "/many" with oddFiles
    };

    QString skipReason;

    AsyncSshServer() : AsyncSshServer(Options()) {}
    explicit AsyncSshServer(const Options &options)
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python) || run(python, {QStringLiteral("-c"), QStringLiteral("import asyncssh")}).exitCode != 0) {
            skipReason = QStringLiteral("needs python3-asyncssh");
            return;
        }
        if (!options.hostKey.isEmpty()) {
            QFile::copy(options.hostKey, m_tree(QStringLiteral("host")));
            QFile::copy(options.hostKey + QStringLiteral(".pub"), m_tree(QStringLiteral("host.pub")));
        } else if (run(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                                               QString(), QStringLiteral("-f"), m_tree(QStringLiteral("host"))})
                .exitCode
            != 0) {
            skipReason = QStringLiteral("ssh-keygen failed");
            return;
        }
        root = m_tree.dir(QStringLiteral("root"));
        QJsonArray rounds;
        for (const QList<Prompt> &round : options.rounds) {
            QJsonArray prompts;
            for (const Prompt &prompt : round)
                prompts.append(QJsonArray{prompt.text, prompt.echo});
            rounds.append(prompts);
        }
        m_port = freeLoopbackPort();
        QStringList arguments{QStringLiteral(WF_SOURCE_DIR "/tests/support/asyncssh_sftp_server.py"),
                              QStringLiteral("--port"), QString::number(m_port),
                              QStringLiteral("--root"), root,
                              QStringLiteral("--host-key"), m_tree(QStringLiteral("host")),
                              QStringLiteral("--record"), m_tree(QStringLiteral("record.jsonl")),
                              QStringLiteral("--mode"), options.keyboardInteractive ? QStringLiteral("kbdint") : QStringLiteral("password"),
                              QStringLiteral("--rounds"), QString::fromUtf8(QJsonDocument(rounds).toJson(QJsonDocument::Compact)),
                              QStringLiteral("--realpath-delay"), QString::number(options.realpathDelaySeconds)};
        if (options.ipv6)
            arguments.append(QStringLiteral("--ipv6"));
        if (options.oddFiles)
            arguments << QStringLiteral("--odd-files") << QStringLiteral("--many-entries") << QString::number(options.manyEntries);
        m_server.setStandardErrorFile(m_tree(QStringLiteral("server.log")));
        m_server.start(python, arguments);
        if (!m_server.waitForStarted(10000)
            || !waitUntil([&] { return m_server.state() == QProcess::NotRunning || m_server.canReadLine() || m_server.waitForReadyRead(50); },
                          30000)
            || !m_server.readLine().startsWith("READY")) {
            QFile log(m_tree(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            skipReason = QStringLiteral("the asyncssh server did not start: ") + QString::fromUtf8(log.readAll());
        }
    }

    ~AsyncSshServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
    }

    AsyncSshServer(const AsyncSshServer &) = delete;
    AsyncSshServer &operator=(const AsyncSshServer &) = delete;

    int port() const { return m_port; }
    QString hostPublicKeyPath() const { return m_tree(QStringLiteral("host.pub")); }

    /// What the server recorded, in order: objects with "event" ("password", "answers",
    /// "signed-in", "stat", "realpath", "mkdir") and its fields.
    QList<QJsonObject> records() const
    {
        QList<QJsonObject> events;
        QFile file(m_tree(QStringLiteral("record.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return events;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                events.append(QJsonDocument::fromJson(line).object());
        return events;
    }
    QList<QJsonObject> records(const QString &event) const
    {
        QList<QJsonObject> chosen;
        for (const QJsonObject &record : records())
            if (record.value(QStringLiteral("event")).toString() == event)
                chosen.append(record);
        return chosen;
    }

    QString root;

private:
    TempTree m_tree;
    QProcess m_server;
    int m_port = 0;
};

} // namespace wf::test
