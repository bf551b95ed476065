/*
 * Turns a server's leaf certificate into a fingerprint and accepts the leaf only when that
 * fingerprint is trusted for the host. trustedCertificateCheck() binds a host and a recorder to
 * acceptCertificate(), with TrustStore giving the answer. certificateConcerns() stands apart: it
 * describes expiry and name mismatches and has no part in the decision.
 */
#include "remote/ftp/FTPCertificates.h"

#include "remote/TrustStore.h"

#include <QtCore/QCryptographicHash>
#include <QtNetwork/QSslCertificate>

#include <algorithm>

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
    // Runs before the decision; a null leaf is recorded as an empty string.
    if (record)
        record(fingerprint);
    // Without a question to ask, the answer is no; calling an empty std::function would throw.
    return !fingerprint.isEmpty() && isTrusted && isTrusted(host, fingerprint);
}

namespace {

bool nameCovers(const QString &name, const QString &host)
{
    if (name.compare(host, Qt::CaseInsensitive) == 0)
        return true;
    // "*.example.org" stands for "ftp.example.org", never for "example.org" or "a.b.example.org".
    if (!name.startsWith(QLatin1String("*.")))
        return false;
    const qsizetype dot = host.indexOf(QLatin1Char('.'));
    // For "ftp.example.org" dot is 3, and ".example.org" is compared with the name minus its "*".
    return dot > 0 && QStringView(host).mid(dot).compare(QStringView(name).mid(1), Qt::CaseInsensitive) == 0;
}

} // namespace

CertificateConcerns certificateConcerns(const QSslCertificate &leaf, const QString &host, const QDateTime &now)
{
    CertificateConcerns concerns;
    if (leaf.isNull())
        return concerns;
    if (const QDateTime expiry = leaf.expiryDate(); expiry.isValid() && expiry < now)
        concerns.expired = expiry;
    QStringList names;
    const QMultiMap<QSsl::AlternativeNameEntryType, QString> alternatives = leaf.subjectAlternativeNames();
    // A multi-map gives a key's values last inserted first: back to the certificate's order.
    for (const QSsl::AlternativeNameEntryType type : {QSsl::DnsEntry, QSsl::IpAddressEntry}) {
        QStringList ofType = alternatives.values(type);
        std::reverse(ofType.begin(), ofType.end());
        names += ofType;
    }
    names += leaf.subjectInfo(QSslCertificate::CommonName);
    // Blank names must go before first() picks one to show; a certificate with no names at all
    // raises no name concern.
    names.removeAll(QString());
    const bool covered = std::any_of(names.cbegin(), names.cend(), [&host](const QString &name) { return nameCovers(name, host); });
    if (!covered && !names.isEmpty())
        concerns.issuedFor = names.first();
    return concerns;
}

CertificateCheck trustedCertificateCheck(const QString &host, FingerprintRecorder record)
{
    // Host and recorder are captured by value, so the check can outlive this call.
    return [host, record = std::move(record)](const QSslCertificate &leaf) {
        return acceptCertificate(leaf, host, &TrustStore::isCertificateTrusted, record);
    };
}

} // namespace wf
