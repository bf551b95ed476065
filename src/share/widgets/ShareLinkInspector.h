#pragma once

#include "share/InspectorDraft.h"
#include "share/ShareRecords.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace wf {

class BrowserState;
class CapsuleSegments;
class PillButton;
class SettingsToggle;
class ShareLinkService;
class SymbolButton;

/// The side panel of the Links You Sent page for the selected link: its state badge, its QR
/// code, a note when this computer lacks the link's key, the address with a copy button, the
/// link's facts, and for an active link the section where its expiry, password and download
/// permission are changed and saved with Update. Open Page, Revoke and Update sit at the
/// bottom. A new value of the link (any field) reloads the section and drops unsaved edits.
/// GUI thread.
class ShareLinkInspector : public QWidget
{
    Q_OBJECT
public:
    /// `onRevoke` asks the person to confirm revoking the link shown.
    ShareLinkInspector(ShareLinkService &service, ShareSummary link, BrowserState *pane, std::function<void()> onRevoke,
                       QWidget *parent = nullptr);
    ~ShareLinkInspector() override;

    const ShareSummary &link() const { return m_link; }
    /// Shows `link`; when any field differs from the one shown the panel is built again.
    void setLink(const ShareSummary &link);
    void setOnRevoke(std::function<void()> onRevoke) { m_onRevoke = std::move(onRevoke); }

    const std::optional<InspectorDraft> &draft() const { return m_draft; }
    bool isSaving() const { return m_saving; }
    /// Whether the copy button shows its checkmark.
    bool showsCopied() const { return m_copies > 0; }
    /// How long the checkmark stays after a copy.
    static constexpr int kCopiedMilliseconds = 1500;
    /// The opacity the QR code is drawn at: 1 for an active link, else 0.4.
    double qrOpacity() const { return m_qrOpacity; }

    /// The page's link actions, shared with the table. Opening a page with no address does
    /// nothing.
    static void openPage(const ShareSummary &link);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *makeHeader();
    QWidget *makeLinkRow(const std::optional<QUrl> &url, bool live);
    QWidget *makeFacts(bool active);
    QWidget *makeEditSection();
    QWidget *makeButtons(bool live, bool active);
    void placeButtons();
    void draftChanged();
    void copy();
    void save();

    ShareLinkService &m_service;
    ShareSummary m_link;
    QPointer<BrowserState> m_pane;
    std::function<void()> m_onRevoke;
    std::optional<InspectorDraft> m_draft;
    bool m_saving = false;
    int m_copies = 0;
    double m_qrOpacity = 1;

    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    SymbolButton *m_copyButton = nullptr;
    QLineEdit *m_passwordField = nullptr;
    SettingsToggle *m_passwordSwitch = nullptr;
    PillButton *m_openButton = nullptr;
    PillButton *m_revokeButton = nullptr;
    PillButton *m_updateButton = nullptr;
    QGridLayout *m_buttons = nullptr;
    bool m_updateBelow = false;
};

} // namespace wf
