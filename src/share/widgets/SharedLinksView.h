#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QStackedWidget;

namespace wf {

class BrowserState;
class PillButton;
class PreviewResizeHandle;
class ShareLinkInspector;
class ShareLinkService;
class SharedLinksTable;
class SmallSpinner;
class SymbolButton;
struct ShareSummary;

/// The Links You Sent page: a header with the counts and Reload above the links table, a
/// spinner or an empty state, and the inspector of the selected link at the right behind a
/// resize handle. Everything follows the share service; each time the page comes on screen it
/// reloads the list. The selected link is looked up from the selected id at every change, so
/// the inspector closes when the link leaves the list and opens again if it returns. Revoking
/// asks first. GUI thread.
class SharedLinksView : public QWidget
{
    Q_OBJECT
public:
    /// The stored width of the inspector, a double.
    static constexpr char kInspectorWidthKey[] = "Wrenfold.share.inspectorWidth";
    static constexpr double kDefaultInspectorWidth = 300;
    static constexpr double kMinimumInspectorWidth = 240;
    static constexpr double kMaximumInspectorWidth = 520;

    /// What the content area shows.
    enum class Content { spinner, table, empty };

    explicit SharedLinksView(BrowserState *state, QWidget *parent = nullptr);
    ~SharedLinksView() override;

    BrowserState *state() const;
    Content content() const;
    /// The id of the selected link; empty for none. It stays while its link is not listed.
    const QString &selection() const { return m_selection; }
    /// The inspector while a listed link is selected, else none.
    ShareLinkInspector *inspector() const { return m_inspector; }
    SharedLinksTable *table() const { return m_table; }
    PreviewResizeHandle *resizeHandle() const { return m_handle; }

    /// The stored inspector width, 300 when absent.
    static double inspectorWidth();

    /// Asks whether to revoke `link` (window-modal); "Revoke" starts it and clears the
    /// selection at once when it is that link.
    void confirmRevoke(const ShareSummary &link);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    void showInspector();
    void select(const QString &id);
    QWidget *makeHeader();
    QWidget *makeEmptyState();

    QPointer<BrowserState> m_state;
    ShareLinkService &m_service;
    QString m_selection;

    QLabel *m_counts = nullptr;
    SymbolButton *m_reload = nullptr;
    SmallSpinner *m_headerSpinner = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_spinnerPage = nullptr;
    SharedLinksTable *m_table = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptySubtitle = nullptr;
    PillButton *m_signIn = nullptr;
    PreviewResizeHandle *m_handle = nullptr;
    ShareLinkInspector *m_inspector = nullptr;
    QWidget *m_inspectorSlot = nullptr;
};

} // namespace wf
