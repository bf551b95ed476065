#pragma once

#include "share/ShareRecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace wf {

/// What the link inspector's edit section holds for one link: the expiry, password and
/// download choices as the person edits them, against the link as listed and the password
/// this computer keeps for it. It decides whether there is anything to send, what the Update
/// request carries and which badge the link wears. A value; pure, any thread.
class InspectorDraft
{
public:
    /// The badge of the inspector's header.
    enum class Badge { active, expired, uploading, revoked, paused };

    /// The most seconds left that still count as the 24-hour choice (24 hours and 1 minute).
    static constexpr qint64 kDaySeconds = 86'460;
    /// The fewest characters, as a reader counts them, of a password to send.
    static constexpr int kMinimumPasswordLength = 6;

    /// The draft as the link stands: its current expiry, its download permission, its password
    /// switch, and the stored password (empty when none is kept here). `now` is the moment the
    /// link's state is judged at.
    InspectorDraft(ShareSummary link, QString storedPassword, QDateTime now);

    const ShareSummary &link() const { return m_link; }
    const QString &storedPassword() const { return m_storedPassword; }
    const QDateTime &now() const { return m_now; }
    /// The password this computer keeps now (after a saved change of the text alone); the
    /// edits stay.
    void setStoredPassword(QString password) { m_storedPassword = std::move(password); }
    /// Judges the link again at `now` (the panel is rebuilt later); the edits stay.
    void setNow(QDateTime now) { m_now = std::move(now); }

    /// Ready and not yet expired.
    bool isActive() const;
    /// `week` while more than kDaySeconds are left, else `day`.
    ShareExpiry currentExpiry() const;
    Badge badge() const;

    /// Whether any choice differs from the link as it stands.
    bool hasChanges() const;
    /// Whether the password is on but too short to send.
    bool passwordTooShort() const;
    /// Update may be pressed: something changed, nothing is being saved, and an enabled
    /// password is long enough.
    bool canUpdate(bool saving) const;
    /// The change to send; a field that did not change is left out.
    UpdateShareRequest request() const;

    /// The characters of `text` as a reader counts them (grapheme clusters).
    static int characterCount(const QString &text);

    ShareExpiry expiry = ShareExpiry::week;
    bool usesPassword = false;
    QString password;
    bool allowDownload = true;

private:
    ShareSummary m_link;
    QString m_storedPassword;
    QDateTime m_now;
};

} // namespace wf
