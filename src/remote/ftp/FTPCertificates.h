#pragma once

#include "remote/ftp/FTPChannel.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QSslCertificate;

namespace wf {

/// The certificate decision of every FTPS channel, control and data: the leaf certificate is taken
/// exactly when the person trusted its fingerprint for the host. No certificate authority and no
/// host-name check count: a certificate a CA vouches for but the person never trusted is refused.
using CertificateCheck = std::function<bool(const QSslCertificate &leaf)>;
using CertificateTrustQuestion = std::function<bool(const QString &host, const QString &fingerprint)>;
using FingerprintRecorder = std::function<void(const QString &fingerprint)>;

/// SHA-256 over the certificate's DER bytes, 32 lower-case hex pairs joined by ":" (95
/// characters), as "openssl x509 -fingerprint -sha256" writes it but for the case. Empty for a
/// null certificate. Pure.
QString certificateFingerprint(const QSslCertificate &leaf);

/// Records the leaf's fingerprint through `record` (when given; also when refused, so that a
/// prompt can offer it), then answers whether `isTrusted` trusts it for `host`, the host as saved.
/// A null leaf is refused.
bool acceptCertificate(const QSslCertificate &leaf, const QString &host, const CertificateTrustQuestion &isTrusted,
                       const FingerprintRecorder &record = {});

/// What a person asked to trust a certificate should hear besides its fingerprint: when it
/// expired, if it has by `now`, and the first name it is for (a DNS or IP entry of its
/// alternative names, else its common name) when none of its names is `host` (a "*." name
/// stands for one label). Plain value.
struct CertificateConcerns {
    std::optional<QDateTime> expired;
    std::optional<QString> issuedFor;
    friend bool operator==(const CertificateConcerns &, const CertificateConcerns &) = default;
};
/// The concerns of `leaf` for `host` (without IPv6 brackets) at `now`. Pure.
CertificateConcerns certificateConcerns(const QSslCertificate &leaf, const QString &host, const QDateTime &now);

/// The rule over the person's trust store (TrustStore::isCertificateTrusted()) for `host`.
CertificateCheck trustedCertificateCheck(const QString &host, FingerprintRecorder record = {});

} // namespace wf
