#include "browser/widgets/SearchLoadMoreBar.h"

#include "browser/BrowserState.h"
#include "browser/widgets/PaneStateStyle.h"
#include "platform/CountedText.h"
#include "ui/ThemeService.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace wf {

namespace {

/// A small turning arc, at 0.7 of a 16-point indicator.
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("loadMoreSpinner"));
        setFixedSize(11, 11);
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(paneState::secondaryText(), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(rect()).adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

SearchLoadMoreBar::SearchLoadMoreBar(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("searchLoadMoreBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Divider(Qt::Horizontal, this));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(10);
    m_count = paneState::secondary(QString(), 11, QStringLiteral("countLabel"), this);
    row->addWidget(m_count);
    row->addStretch(1);

    m_button = new PillStyleButton({.compact = true}, this);
    m_button->setObjectName(QStringLiteral("loadMoreButton"));
    auto *label = new QHBoxLayout(m_button);
    label->setContentsMargins(10, 2, 10, 2);
    label->setSpacing(5);
    m_spinner = new Spinner(m_button);
    m_buttonLabel = new QLabel(m_button);
    m_buttonLabel->setObjectName(QStringLiteral("loadMoreLabel"));
    m_buttonLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(m_spinner);
    label->addWidget(m_buttonLabel);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->loadMoreSearchResults();
    });
    row->addWidget(m_button);
    column->addLayout(row);

    for (auto signal : {&BrowserState::itemsChanged, &BrowserState::searchTotalChanged, &BrowserState::isLoadingMoreChanged})
        connect(state, signal, this, &SearchLoadMoreBar::refresh);
    refresh();
}

QString SearchLoadMoreBar::countText(int shown, int reportedTotal)
{
    //: Under search results: shown count and total count
    return tr("%1 of %2 results").arg(platform::localNumber(shown), platform::localNumber(std::max(reportedTotal, shown)));
}

void SearchLoadMoreBar::refresh()
{
    if (!m_state)
        return;
    const int shown = int(m_state->items().size());
    m_count->setText(countText(shown, m_state->searchTotal()));
    const bool loading = m_state->isLoadingMore();
    m_spinner->setVisible(loading);
    m_buttonLabel->setText(loading ? tr("Loading…") : tr("Load more"));
    m_button->setEnabled(!loading);
    m_button->setMinimumSize(m_button->layout()->sizeHint());
}

void SearchLoadMoreBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), paneState::veiled(this, ThemeService::windowStyle()));
}

} // namespace wf
