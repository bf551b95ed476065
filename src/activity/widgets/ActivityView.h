#pragma once

#include "ui/widgets/StandInPage.h"

class QLabel;

namespace wf {

class ActivityPageModel;

/// The Activity page: the history of what the app did to files. It owns the page's model and
/// lends the model's hooks to its pane while it is shown, so that Undo reaches the page.
// TODO(stand-in): the page shows only its title and the count of actions until its header and
// list are built.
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
    void showTotal();

    ActivityPageModel *m_model = nullptr;
    QLabel *m_total = nullptr;
};

} // namespace wf
