#pragma once

#include "share/widgets/ShareTermsEmptyState.h"

#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace wf {

class AuthClient;
class CapsuleSegments;
class PillButton;
class SettingsRow;
class SettingsToggle;
class ShareLinkService;
class ShareTerms;

/// The Links page of the settings. Until the share terms are accepted it is the terms' empty
/// state; from the moment they are, in place: this month's allowance, the defaults of new
/// links, the sidebar switch and "Turn Off All…". Each showing of the settings reloads the
/// links; the page follows the share service as they change. GUI thread.
class ShareSettings : public QWidget
{
    Q_OBJECT
public:
    /// What the page reads and acts on; the app's own by default.
    struct Services {
        ShareLinkService &links;
        ShareTerms &terms;
        AuthClient &auth;
        /// Turns off every active link.
        std::function<QCoro::Task<>()> revokeAll;
        ShareTermsEmptyState::DocumentSource document;
    };

    static constexpr char kExpiryHoursKey[] = "Wrenfold.settings.share.expiryHours";
    static constexpr char kAskPasswordKey[] = "Wrenfold.settings.share.askPassword";
    static constexpr char kShowNameKey[] = "Wrenfold.settings.share.showName";

    explicit ShareSettings(QWidget *parent = nullptr);
    ShareSettings(Services services, QWidget *parent = nullptr);
    ~ShareSettings() override;

    /// The empty state while the terms are not accepted, else none.
    ShareTermsEmptyState *emptyState() const { return m_emptyState; }
    /// The settings once the terms are accepted, else none.
    QWidget *settings() const { return m_settings; }
    QProgressBar *usageBar() const { return m_usageBar; }
    QLabel *usageLine() const { return m_usageLine; }
    QWidget *loadingSpinner() const { return m_spinner; }
    CapsuleSegments *expirySegments() const { return m_expiry; }
    /// The switch bound to `key`, by its settings key.
    SettingsToggle *toggle(const QString &key) const;
    SettingsRow *turnOffRow() const { return m_turnOffRow; }
    PillButton *turnOffButton() const { return m_turnOff; }

    /// Asks before turning every link off.
    void confirmTurnOffAll();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choosePage();
    QWidget *makeSettings();
    QWidget *makeUsageCard(QWidget *parent);
    void showUsage();
    void showActiveLinks();
    void startRefresh();

    Services m_services;
    QVBoxLayout *m_column;
    ShareTermsEmptyState *m_emptyState = nullptr;
    QWidget *m_settings = nullptr;
    QWidget *m_spinner = nullptr;
    QProgressBar *m_usageBar = nullptr;
    QLabel *m_usageLine = nullptr;
    QLabel *m_signedOut = nullptr;
    CapsuleSegments *m_expiry = nullptr;
    SettingsRow *m_turnOffRow = nullptr;
    PillButton *m_turnOff = nullptr;
};

} // namespace wf
