#pragma once

#include "support/TestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace wf::test {

/// A USB multiplexing daemon with pretend phones behind it (fake_usbmuxd.py), on a socket of
/// its own: USBMUXD_SOCKET_ADDRESS points this process, and the programs it starts, at it for
/// the fixture's life. Its pair records are real: a root, a host and a device certificate made
/// with openssl, once per test process.
class FakeUsbmuxd
{
public:
    FakeUsbmuxd();
    ~FakeUsbmuxd();
    FakeUsbmuxd(const FakeUsbmuxd &) = delete;
    FakeUsbmuxd &operator=(const FakeUsbmuxd &) = delete;

    /// Why the fake cannot run here (no python3 or openssl); empty when it runs.
    QString skipReason() const { return m_skipReason; }

    /// One command of the fake ("attach <udid>", "set <udid> <key|domain> <file>", …); true once
    /// it answered "ok".
    bool command(const QString &line);
    /// Attaches `udid` and hands it the fixture's XML pair record.
    bool attachPaired(const QString &udid);

    /// Ends the fake as a daemon that dies would (its devices forgotten), and starts it again on
    /// the same socket.
    bool stop();
    bool startAgain();

    QString socketPath() const { return m_dir->filePath(QStringLiteral("mux.sock")); }
    /// Every request the fake served, one a line ("usbmux 2 Connect", "lockdown GetValue - DeviceName tls").
    QStringList log() const;

    enum class Record { xml, binary, hostCertificateAsText, otherRoot };
    /// A pair record file of the given form (made on first use).
    QString pairRecord(Record form = Record::xml) const;
    /// A property-list file whose root is `body` ("<integer>57</integer>", "<dict>…</dict>").
    QString plistFile(const QString &body) const;
    /// The hex of a daemon frame carrying `body` inside a plist; `length` overrides the header's.
    static QString frameHex(const QString &body, qint64 length = -1);

private:
    bool launch();

    QString m_skipReason;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_daemon;
    ScopedEnvironment m_environment;
    mutable int m_files = 0;
};

} // namespace wf::test
