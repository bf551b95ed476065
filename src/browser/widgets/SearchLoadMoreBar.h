#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace wf {

class BrowserState;

/// The bar under a search's results: "N of M results" and Load more, which turns into a
/// spinner with "Loading…", disabled, while the next page loads. Children are named
/// "countLabel", "loadMoreButton", "loadMoreLabel" and "loadMoreSpinner". GUI thread only.
class SearchLoadMoreBar : public QWidget
{
    Q_OBJECT
public:
    explicit SearchLoadMoreBar(BrowserState *state, QWidget *parent = nullptr);

    /// "N of M results", where the total never reads below what is shown. Pure.
    static QString countText(int shown, int reportedTotal);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<BrowserState> m_state;
    QLabel *m_count = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_buttonLabel = nullptr;
    QWidget *m_spinner = nullptr;
};

} // namespace wf
