#pragma once

#include "ui/widgets/LocationPage.h"
#include "window/ActivityPageModel.h"

#include <memory>

namespace wf {

class ActivityEmptyState;
class ActivityHeader;
class ActivityInspector;
class ActivityUndoSheet;
class FolderRuleEditorSheet;
class ActivityUndoToast;
struct ActivityInspectorActions;

/// The Activity page: the history of what the app did to files. It owns the page's model and
/// lends the model's hooks to its pane while it is shown, so that Undo reaches the page.
class ActivityView : public LocationPage
{
    Q_OBJECT
public:
    explicit ActivityView(BrowserState *state, QWidget *parent = nullptr);
    /// With the clock and history a test gives.
    ActivityView(BrowserState *state, ActivityPageModel::Environment environment, QWidget *parent = nullptr);

    /// How long the undo toast stays.
    static constexpr std::chrono::seconds kToastTime{8};
    /// The toast's distance from the top under the one-line and the full header.
    static constexpr int kToastTopOneLine = 56;
    static constexpr int kToastTopFull = 128;
    /// The room between the toast and the first row under it.
    static constexpr int kToastGap = 8;
    ActivityUndoToast *toast() const { return m_toast; }
    /// The inspector is docked from this width on, and floats over the list below it.
    static constexpr int kDockedWidth = 1000;
    /// A floating inspector's distance from the page's edges.
    static constexpr int kFloatingMargin = 10;
    /// The inspector of the selected row while the pane's inspector is on, else none.
    ActivityInspector *inspector() const { return m_inspector; }
    /// The sheet that asks about an undo's edited or missing files while one is pending.
    ActivityUndoSheet *undoSheet() const { return m_sheet; }
    /// The rule editor while a rule is open for editing.
    FolderRuleEditorSheet *ruleEditor() const { return m_ruleEditor; }
    /// What the page's buttons do for a row: the inspector's and the problem cards'.
    ActivityInspectorActions actionsFor(const ActivityRowItem &row);
    ~ActivityView() override;

    ActivityPageModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appear();
    void disappear();
    void showContent();
    void showBanner();
    void showToast();
    void placeToast();
    /// Gives the list's rows room under the toast while one shows or leaves.
    void keepRoomForToast();
    void showInspector();
    void slideInInspector();
    void placeInspector();
    void showUndoSheet();
    void showRuleEditor();

    ActivityPageModel *m_model = nullptr;
    ActivityHeader *m_header = nullptr;
    ActivityEmptyState *m_empty = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_banner = nullptr;
    ActivityUndoToast *m_toast = nullptr;
    ActivityInspector *m_inspector = nullptr;
    QWidget *m_inspectorSurface = nullptr; ///< under a floating inspector: its shadow
    ActivityUndoSheet *m_sheet = nullptr;
    FolderRuleEditorSheet *m_ruleEditor = nullptr;
    std::unique_ptr<platform::Timer> m_toastTimer;
};

} // namespace wf
