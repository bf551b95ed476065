#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class SettingsGroup;
class SettingsToggle;

/// The settings page of the Mail Attachments feature: the feature switch and what the
/// listing includes.
///
/// Its three switches are bound to their stored settings in both directions: flipping one
/// writes its key at once, and a change made elsewhere shows at once. The Include group is
/// disabled while the feature is off, keeping its values. When the feature switch changes
/// (not when the page is first shown) the sidebar is rebuilt as one change and
/// "Wrenfold.sidebarLayoutDidChange" is posted; the two other switches post nothing.
///
/// The settings window shows this page only where the platform has a mail store.
/// GUI thread only.
class MailAttachmentsSettings : public QWidget
{
    Q_OBJECT
public:
    explicit MailAttachmentsSettings(QWidget *parent = nullptr);

    SettingsToggle *enabledToggle() const { return m_enabled; }
    SettingsToggle *signatureImagesToggle() const { return m_signatureImages; }
    SettingsToggle *invitationsToggle() const { return m_invitations; }
    SettingsGroup *includeGroup() const { return m_includeGroup; }

private:
    void storedValueChanged(const QString &key);
    void enabledChanged(bool enabled);

    SettingsToggle *m_enabled;
    SettingsToggle *m_signatureImages;
    SettingsToggle *m_invitations;
    SettingsGroup *m_includeGroup = nullptr;
    bool m_lastEnabled = false;
};

} // namespace wf
