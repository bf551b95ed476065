/*
 * Runs a Python script as a child process and talks to it over its pipes, one command line out and
 * one answer line back. The constructor checks the tools, makes the certificates, starts the
 * script and sets the environment last; a step that fails leaves a skip reason, which a test has
 * to read before it uses the fixture. Two folders are in play: one shared by the whole test
 * process, with the certificates and pair records, and one for each fixture, with the socket, the
 * request log and the value files.
 */
#include "FakeUsbmuxd.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QtEndian>

namespace wf::test {

namespace {

QString fakeScript()
{
    return QStringLiteral(WF_SOURCE_DIR "/tests/devices/fake_usbmuxd.py");
}

bool openssl(const QStringList &arguments)
{
    return run(QStringLiteral("openssl"), arguments, 60000).exitCode == 0;
}

// A root, and a host and a device certificate signed by it, as a pairing makes them.
bool makeCertificates(const QString &dir)
{
    const auto path = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    // -nodes leaves the key unencrypted, so openssl does not stop to ask for a passphrase. The CA
    // constraint marks the root as a certificate that may sign others.
    if (!openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("root.key"), "-out",
                  path("root.pem"), "-days", "3650", "-subj", "/CN=Wrenfold Test Root", "-addext",
                  "basicConstraints=critical,CA:true"}))
        return false;
    for (const char *name : {"host", "device"}) {
        const QString base = path(name);
        // Each round makes a key with a signing request, then has the root sign it.
        // -CAcreateserial writes the root's serial file in the first round, and the second round
        // reuses it.
        if (!openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out", base + ".csr",
                      "-subj", QStringLiteral("/CN=Wrenfold Test %1").arg(QLatin1String(name))})
            || !openssl({"x509", "-req", "-in", base + ".csr", "-CA", path("root.pem"), "-CAkey", path("root.key"),
                         "-CAcreateserial", "-out", base + ".pem", "-days", "3650"}))
            return false;
    }
    return true;
}

// Made once per test process: three RSA keys take a while on a busy machine. In the sandbox,
// which the test main removes: it ends the process without running static destructors.
struct Certificates {
    QTemporaryDir dir {sandboxDir() + QStringLiteral("/wf-pair-XXXXXX")};
    bool made = false;
    bool otherMade = false;
};

Certificates &certificates()
{
    static Certificates certs;
    // A failure leaves made false, so the next call tries again; after a success the work is
    // skipped.
    if (!certs.made && certs.dir.isValid()) {
        QDir().mkpath(certs.dir.filePath(QStringLiteral("main")));
        certs.made = makeCertificates(certs.dir.filePath(QStringLiteral("main")));
    }
    return certs;
}

QString python()
{
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

} // namespace

FakeUsbmuxd::FakeUsbmuxd()
{
    if (python().isEmpty() || !hasProgram(QStringLiteral("openssl"))) {
        m_skipReason = QStringLiteral("needs python3 and openssl");
        return;
    }
    if (!certificates().made) {
        m_skipReason = QStringLiteral("openssl could not make the test certificates");
        return;
    }
    // A short folder of its own: a local socket's path holds at most 107 bytes.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf-mux-XXXXXX"));
    if (!launch()) {
        m_skipReason = QStringLiteral("the fake daemon did not start");
        return;
    }
    // Set last, so a fixture that is to be skipped leaves the process's environment as it was.
    m_environment.set("USBMUXD_SOCKET_ADDRESS", QStringLiteral("UNIX:") + socketPath());
}

bool FakeUsbmuxd::launch()
{
    // Standard output is kept for the answers that launch() and command() read; the script's
    // errors show up among the test's own.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(python(), {fakeScript(), QStringLiteral("serve"), QStringLiteral("--socket"), socketPath(),
                              QStringLiteral("--log"), m_dir->filePath(QStringLiteral("requests.log")),
                              QStringLiteral("--certs"), certificates().dir.filePath(QStringLiteral("main"))});
    // The wait also ends when the script exits, so an early failure does not cost the full time.
    // readLine() keeps the newline, hence the trim.
    return m_daemon.waitForStarted(30000)
        && waitUntil([&] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; }, 60000)
        && m_daemon.readLine().trimmed() == "ready";
}

bool FakeUsbmuxd::stop()
{
    // The destructor of a skipped fixture comes through here too, with no process ever started.
    if (m_daemon.state() == QProcess::NotRunning)
        return true;
    m_daemon.write("quit\n");
    if (!m_daemon.waitForFinished(30000)) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    return true;
}

bool FakeUsbmuxd::startAgain()
{
    // The folder outlives the process, so the socket path is the same and the environment still
    // fits.
    stop();
    return launch();
}

FakeUsbmuxd::~FakeUsbmuxd()
{
    stop();
}

bool FakeUsbmuxd::command(const QString &line)
{
    if (m_daemon.state() != QProcess::Running)
        return false;
    m_daemon.write((line + QLatin1Char('\n')).toUtf8());
    // A script that dies while answering ends the wait as well; the line read is then empty and
    // counts as a failure.
    if (!waitUntil([&] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; }, 60000))
        return false;
    const QByteArray answer = m_daemon.readLine().trimmed();
    if (answer != "ok")
        qWarning() << "fake usbmuxd:" << line << "->" << answer;
    return answer == "ok";
}

bool FakeUsbmuxd::attachPaired(const QString &udid)
{
    return command(QStringLiteral("attach ") + udid)
        && command(QStringLiteral("pair-record %1 %2").arg(udid, pairRecord()));
}

QStringList FakeUsbmuxd::log() const
{
    QFile file(m_dir->filePath(QStringLiteral("requests.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString FakeUsbmuxd::pairRecord(Record form) const
{
    Certificates &certs = certificates();
    QString certDir = certs.dir.filePath(QStringLiteral("main"));
    QStringList flags;
    QString name = QStringLiteral("record.plist");
    switch (form) {
    case Record::xml: break;
    case Record::binary: flags << QStringLiteral("--binary"); name = QStringLiteral("record-binary.plist"); break;
    case Record::hostCertificateAsText:
        flags << QStringLiteral("--host-cert-as-text");
        name = QStringLiteral("record-text.plist");
        break;
    case Record::otherRoot:
        // A pairing this device never saw: everything signed by a root of its own.
        certDir = certs.dir.filePath(QStringLiteral("other"));
        // The daemon is started with the certificates in "main", so a record made from this folder
        // comes from a root it was not given.
        if (!certs.otherMade) {
            QDir().mkpath(certDir);
            certs.otherMade = makeCertificates(certDir);
        }
        name = QStringLiteral("record-other.plist");
        break;
    }
    const QString out = certs.dir.filePath(name);
    // The file lies in the shared folder, so later fixtures reuse it. Each form needs its own
    // name, or the first one made would be handed out for the others.
    if (!QFile::exists(out))
        run(python(), QStringList {fakeScript(), QStringLiteral("pair-record"), QStringLiteral("--certs"), certDir,
                                   QStringLiteral("--out"), out} + flags);
    return out;
}

QString FakeUsbmuxd::plistFile(const QString &body) const
{
    // The counter gives value-0.plist, then value-1.plist, so a second value does not overwrite
    // one already handed to the fake.
    const QString path = m_dir->filePath(QStringLiteral("value-%1.plist").arg(m_files++));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">%1</plist>\n")
                       .arg(body).toUtf8());
    return path;
}

// The length counts the 16 header bytes as well as the payload. A null body means no payload at
// all: the header then starts with 10000000 in hex, and the whole frame is 32 digits. Any length
// from 0 up replaces the computed one, which lets a test send a frame whose header disagrees with
// its content.
QString FakeUsbmuxd::frameHex(const QString &body, qint64 length)
{
    const QByteArray payload =
        body.isNull() ? QByteArray()
                      : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">%1</plist>\n")
                            .arg(body).toUtf8();
    QByteArray header(16, '\0');
    qToLittleEndian<quint32>(quint32(length >= 0 ? length : 16 + payload.size()), header.data());
    qToLittleEndian<quint32>(1, header.data() + 4);
    qToLittleEndian<quint32>(8, header.data() + 8);
    return QString::fromLatin1((header + payload).toHex());
}

} // namespace wf::test
