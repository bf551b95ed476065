#include "drawer/widgets/ShelfIsland.h"

#include "browser/widgets/PaneStateStyle.h"
#include "drawer/ShelfService.h"
#include "ui/ControlColors.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

/// Where the Shelf's tiles go: a faint rounded well, at least 124 high.
class TileArea : public QWidget
{
public:
    explicit TileArea(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("shelf.tiles"));
        setMinimumHeight(124);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.05));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

} // namespace

ShelfCapsule::ShelfCapsule(AppState *app, QWidget *parent)
    : SolidSurface(AnyInsettableShape::capsule(), true, parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("shelf.capsule"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 13, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    column->addStretch(1);
    QLabel *title = paneState::title(QStringLiteral("Shelf"), 13, this);
    title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(title);
    m_summary = paneState::secondary(QString(), 11, QStringLiteral("shelf.summary"), this);
    column->addWidget(m_summary);
    column->addStretch(1);
    row->addLayout(column);
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &ShelfCapsule::refresh);
    refresh();
}

QSize ShelfCapsule::sizeHint() const
{
    return {layout()->sizeHint().width(), kHeight};
}

void ShelfCapsule::refresh()
{
    m_summary->setText(ShelfService::shared().summary());
    updateGeometry();
}

ShelfCard::ShelfCard(AppState *app, QWidget *parent)
    : SolidSurface(AnyInsettableShape::roundedRectangle(22), true, parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("shelf.card"));
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kIdealWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(paneState::symbol(QStringLiteral("tray.fill"), 13, paneState::accent(), this));
    QLabel *title = paneState::title(QStringLiteral("Shelf"), 14, this);
    title->setFont(paneState::font(this, 14, QFont::Bold));
    header->addWidget(title);
    m_summary = paneState::secondary(QString(), 12, QStringLiteral("shelf.summary"), this);
    header->addWidget(m_summary);
    header->addStretch(1);
    column->addLayout(header);
    auto *tiles = new TileArea(this);
    QVBoxLayout *emptyStack = paneState::centredStack(tiles, 6);
    tiles->layout()->setContentsMargins(20, 20, 20, 20);
    m_emptySymbol = paneState::symbol(QStringLiteral("tray"), 24, paneState::tertiaryText(), tiles);
    emptyStack->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_empty = paneState::detail(QStringLiteral("Drag files here to collect them from anywhere, then drop them all at once."),
                                12, QStringLiteral("shelf.empty"), tiles);
    emptyStack->addWidget(m_empty, 0, Qt::AlignHCenter);
    column->addWidget(tiles);
    connect(&ShelfService::shared(), &ShelfService::itemsChanged, this, &ShelfCard::refresh);
    refresh();
}

QSize ShelfCard::sizeHint() const
{
    return {kIdealWidth, layout()->sizeHint().height()};
}

void ShelfCard::refresh()
{
    const qsizetype count = ShelfService::shared().items().size();
    m_summary->setText(ShelfService::shared().summary());
    m_empty->setVisible(count == 0);
    m_emptySymbol->setVisible(count == 0);
    updateGeometry();
}

} // namespace wf
