#pragma once

#include "support/TestSupport.h"

#include <QtCore/QFile>

namespace wf::test {

// A self-signed certificate and its key, made with the openssl tool in `folder`; the tool's own
// SHA-256 fingerprint is the oracle (lower-cased).
struct TestCertificate {
    QString certificatePath;
    QString keyPath;
    QString fingerprint;
    QString skipReason;

    static TestCertificate make(const QString &folder, const QString &commonName = QStringLiteral("127.0.0.1"))
    {
        TestCertificate made;
        if (!hasProgram(QStringLiteral("openssl"))) {
            made.skipReason = QStringLiteral("needs the openssl tool");
            return made;
        }
        made.certificatePath = folder + QStringLiteral("/cert.pem");
        made.keyPath = folder + QStringLiteral("/key.pem");
        const ProcessResult req = run(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=") + commonName, QStringLiteral("-keyout"), made.keyPath, QStringLiteral("-out"),
             made.certificatePath});
        const ProcessResult print = run(QStringLiteral("openssl"),
            {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha256"),
             QStringLiteral("-in"), made.certificatePath});
        const qsizetype equals = print.out.indexOf('=');
        if (req.exitCode != 0 || print.exitCode != 0 || equals < 0) {
            made.skipReason = QStringLiteral("openssl could not make a certificate: ") + QString::fromUtf8(req.err);
            return made;
        }
        made.fingerprint = QString::fromLatin1(print.out.mid(equals + 1).trimmed()).toLower();
        return made;
    }

    /// One certificate for the whole test process (making an RSA key takes a while); its files
    /// go with the process.
    static const TestCertificate &shared()
    {
        static const TempTree folder;
        static const TestCertificate made = make(folder.path());
        return made;
    }
};

} // namespace wf::test
