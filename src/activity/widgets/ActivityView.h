#pragma once

#include "ui/widgets/StandInPage.h"

namespace wf {

class ActivityEmptyState;
class ActivityHeader;
class ActivityPageModel;

/// The Activity page: the history of what the app did to files. It owns the page's model and
/// lends the model's hooks to its pane while it is shown, so that Undo reaches the page.
// TODO(stand-in): the inspector, the undo sheet and toast, the problem cards' buttons and the
// details of unfolded rows are not built yet.
class ActivityView : public StandInPage
{
    Q_OBJECT
public:
    explicit ActivityView(BrowserState *state, QWidget *parent = nullptr);
    ~ActivityView() override;

    ActivityPageModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void appear();
    void disappear();
    void showContent();
    void showBanner();

    ActivityPageModel *m_model = nullptr;
    ActivityHeader *m_header = nullptr;
    ActivityEmptyState *m_empty = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_banner = nullptr;
};

} // namespace wf
