#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// The Mail Attachments page with nothing listed: the request for access when the mail
/// client's folder exists but could not be read, else "No attachments here" while the page's
/// filters hide everything (with Show All), else "No Mail attachments on this computer".
/// Follows the pane's filters and readability; when access is granted while the page could
/// not be read, the pane reloads once. GUI thread only.
class MailAttachmentsEmptyState : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { access, filtered, none };

    explicit MailAttachmentsEmptyState(BrowserState *state, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    /// The state for the pane, in this order: access, filtered, none. Pure.
    static Kind choose(const BrowserState &state, bool mailFolderExists);

private:
    void rebuild();
    void accessChanged();

    QPointer<BrowserState> m_state;
    Kind m_kind = Kind::none;
    QWidget *m_shown = nullptr;
    bool m_wasGranted = false;
};

} // namespace wf
