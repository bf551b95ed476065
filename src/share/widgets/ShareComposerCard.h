#pragma once

#include "share/ShareComposer.h"
#include "ui/widgets/FloatingSurface.h"

class QLabel;
class QLineEdit;

namespace wf {

class CapsuleSegments;
class GlassPillButton;
class IslandCircleButton;
class MiddleElidedLabel;
class SettingsToggle;

/// The card that edits the share draft, in the bottom island of the window that composed it:
/// what goes, how long the link lives, an optional password, whether recipients may download,
/// and Create Link. It follows the shared composer's draft while that keeps its id. GUI thread.
class ShareComposerCard : public GlassPanel
{
    Q_OBJECT
public:
    explicit ShareComposerCard(const ShareComposer::Draft &draft, QWidget *parent = nullptr);

    const QUuid &draftID() const { return m_draftID; }
    QSize sizeHint() const override;

    /// The header's texts as the card shows them (the size only from 1 byte on).
    static QString titleText(const ShareComposer::Draft &draft);
    static QString subtitleText(const ShareComposer::Draft &draft);

    QLabel *iconLabel() const { return m_icon; }
    MiddleElidedLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    CapsuleSegments *expiryChoice() const { return m_expiry; }
    QLineEdit *passwordField() const { return m_passwordField; }
    SettingsToggle *passwordSwitch() const { return m_passwordSwitch; }
    SettingsToggle *downloadSwitch() const { return m_downloadSwitch; }
    GlassPillButton *cancelButton() const { return m_cancel; }
    GlassPillButton *createButton() const { return m_create; }
    IslandCircleButton *closeButton() const { return m_close; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeHeader(const ShareComposer::Draft &draft);
    QWidget *makeOptions(const ShareComposer::Draft &draft);
    QWidget *makeButtons();
    /// Shows the draft's present values; nothing when the draft is another's or gone.
    void follow();

    QUuid m_draftID;
    QLabel *m_icon = nullptr;
    MiddleElidedLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    CapsuleSegments *m_expiry = nullptr;
    QLineEdit *m_passwordField = nullptr;
    SettingsToggle *m_passwordSwitch = nullptr;
    SettingsToggle *m_downloadSwitch = nullptr;
    GlassPillButton *m_cancel = nullptr;
    GlassPillButton *m_create = nullptr;
    IslandCircleButton *m_close = nullptr;
    bool m_focusOnShow = false;
};

} // namespace wf
