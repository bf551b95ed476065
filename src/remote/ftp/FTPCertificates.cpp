#include "remote/ftp/FTPCertificates.h"

#include "remote/TrustStore.h"

#include <QtCore/QCryptographicHash>
#include <QtNetwork/QSslCertificate>

namespace wf {

QString certificateFingerprint(const QSslCertificate &leaf)
{
    if (leaf.isNull())
        return {};
    return QString::fromLatin1(leaf.digest(QCryptographicHash::Sha256).toHex(':'));
}

bool acceptCertificate(const QSslCertificate &leaf, const QString &host, const CertificateTrustQuestion &isTrusted,
                       const FingerprintRecorder &record)
{
    const QString fingerprint = certificateFingerprint(leaf);
    if (record)
        record(fingerprint);
    return !fingerprint.isEmpty() && isTrusted && isTrusted(host, fingerprint);
}

CertificateCheck trustedCertificateCheck(const QString &host, FingerprintRecorder record)
{
    return [host, record = std::move(record)](const QSslCertificate &leaf) {
        return acceptCertificate(leaf, host, &TrustStore::isCertificateTrusted, record);
    };
}

} // namespace wf
