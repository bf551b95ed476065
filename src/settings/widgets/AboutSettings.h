#pragma once

#include "settings/AboutBuild.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class AcknowledgementsSheet;
class AuthBridge;
class SupportTicketSheet;
class PillButton;
class PlainTextButton;
class SettingsRow;
class SettingsToggle;
class SymbolButton;
class UpdaterController;

/// The About page of the settings: the app's icon (following the icon choice), name, version
/// line and tagline; the update check and the daily-check switch of `updater`; the
/// acknowledgements (a chevron opening their sheet) and the build's licence; and a footer with
/// the version and a link to the product website, opened in the browser. Keeps no state of
/// its own: the switch shows and writes the updater's setting. GUI thread.
class AboutSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSide = 80;

    /// `account` (none: the app's bridge) decides what the support rows offer.
    explicit AboutSettings(UpdaterController &updater, AboutBuild build = AboutBuild::current(), QWidget *parent = nullptr,
                           AuthBridge *account = nullptr);

    /// The row titled `title`, or none.
    SettingsRow *row(const QString &title) const;
    QLabel *versionLabel() const { return m_version; }
    PillButton *checkNowButton() const { return m_checkNow; }
    SettingsToggle *automaticToggle() const { return m_automatic; }
    SymbolButton *acknowledgementsButton() const { return m_acknowledgements; }
    PlainTextButton *siteLink() const { return m_site; }
    QLabel *footerVersion() const { return m_footerVersion; }
    /// The acknowledgements sheet while it shows.
    AcknowledgementsSheet *acknowledgementsSheet() const;

    /// Opens the acknowledgements sheet on the records of the app's resource.
    void showAcknowledgements();
    /// The support form while it shows.
    SupportTicketSheet *supportSheet() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showIcon();
    void showSupportRows();
    void openSupport(int category);

    UpdaterController &m_updater;
    QList<SettingsRow *> m_rows;
    QLabel *m_icon = nullptr;
    QLabel *m_version = nullptr;
    PillButton *m_checkNow = nullptr;
    SettingsToggle *m_automatic = nullptr;
    SymbolButton *m_acknowledgements = nullptr;
    PlainTextButton *m_site = nullptr;
    QLabel *m_footerVersion = nullptr;
    QPointer<AcknowledgementsSheet> m_sheet;
    AuthBridge &m_account;
    struct SupportRow {
        SettingsRow *row;
        QWidget *chevron;
        QWidget *registerButton;
        int category;
    };
    QList<SupportRow> m_supportRows;
    QPointer<SupportTicketSheet> m_support;
};

} // namespace wf
