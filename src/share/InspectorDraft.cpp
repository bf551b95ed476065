/*
 * Compares the edited choices with the link as listed and derives the badge, the button state and
 * the request from the differences. Nothing is cached: each answer is computed afresh from the
 * public fields, the link, the stored password and the moment m_now.
 */
#include "share/InspectorDraft.h"

#include <QtCore/QTextBoundaryFinder>

namespace wf {

InspectorDraft::InspectorDraft(ShareSummary link, QString storedPassword, QDateTime now)
    : m_link(std::move(link))
    , m_storedPassword(std::move(storedPassword))
    , m_now(std::move(now))
{
    // Starting from the link's own values makes hasChanges() false until something is edited.
    expiry = currentExpiry();
    allowDownload = m_link.downloadable;
    usesPassword = m_link.hasPassword;
    password = m_storedPassword;
}

bool InspectorDraft::isActive() const
{
    return m_link.status == ShareStatus::ready && m_link.expiresAt >= m_now;
}

ShareExpiry InspectorDraft::currentExpiry() const
{
    // With 86,460 seconds left this gives day, with 86,461 week; a link already past its time
    // gives day.
    return m_now.secsTo(m_link.expiresAt) > kDaySeconds ? ShareExpiry::week : ShareExpiry::day;
}

InspectorDraft::Badge InspectorDraft::badge() const
{
    switch (m_link.status) {
    case ShareStatus::suspended:
        return Badge::paused;
    case ShareStatus::revoked:
        return Badge::revoked;
    case ShareStatus::uploading:
        // Not yet ready is not the same as past its time: the badge says what the state row says.
        return Badge::uploading;
    case ShareStatus::ready:
        break;
    }
    return isActive() ? Badge::active : Badge::expired;
}

bool InspectorDraft::hasChanges() const
{
    // A differing password text counts only while the switch is on.
    return expiry != currentExpiry() || allowDownload != m_link.downloadable || usesPassword != m_link.hasPassword
           || (usesPassword && password != m_storedPassword);
}

bool InspectorDraft::passwordTooShort() const
{
    return usesPassword && characterCount(password) < kMinimumPasswordLength;
}

bool InspectorDraft::canUpdate(bool saving) const
{
    return hasChanges() && !saving && !passwordTooShort();
}

UpdateShareRequest InspectorDraft::request() const
{
    UpdateShareRequest request;
    if (expiry != currentExpiry())
        request.expiresInHours = qint64(expiry);
    if (allowDownload != m_link.downloadable)
        request.allowDownload = allowDownload;
    if (!usesPassword && m_link.hasPassword)
        request.removePassword = true;
    // Switching a password on sends it even when the text equals the stored one, because the link
    // has none yet.
    if (usesPassword && (password != m_storedPassword || !m_link.hasPassword))
        request.password = password;
    return request;
}

int InspectorDraft::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each step lands on the end of a cluster, and -1 ends the loop. "e" followed by a combining
    // accent counts 1, empty text 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace wf
