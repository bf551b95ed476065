#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class ActivityPageModel;
class PillButton;

/// What the Activity page shows in place of its list when it has nothing to list: the symbol,
/// title and detail of the first case that holds (the history unreadable, nothing needing
/// attention, a search or filters that match nothing, an empty folder or history), and Clear
/// Filters while anything narrows the page. GUI thread.
class ActivityEmptyState : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityEmptyState(ActivityPageModel *model, QWidget *parent = nullptr);

    /// Reads the model again.
    void refresh();

private:
    QPointer<ActivityPageModel> m_model;
    QLabel *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    PillButton *m_clear = nullptr;
    QString m_shownSymbol;
};

} // namespace wf
