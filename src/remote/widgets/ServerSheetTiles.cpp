/*
 * Draws a row of four scheme tiles and keeps the chosen one in step with the model. A click goes
 * to the model alone; its schemeChanged signal then runs follow(), which marks the tile, moves the
 * tab stop and slides the highlight. Layout, show and resize events move the highlight without
 * animation. The row paints the background and the highlight, and the tiles, being its children,
 * paint their symbol and text on top.
 */
#include "remote/widgets/ServerSheetTiles.h"

#include "app/ServerSheetModel.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

constexpr int kSymbolPixels = 15;
constexpr int kSymbolFrame = 18;
constexpr int kStackSpacing = 5;
constexpr int kVerticalPadding = 10;
constexpr qreal kTileRadius = 10;
constexpr qreal kRowRadius = 13;
constexpr int kRowPadding = 4;

QFont titleFont()
{
    return controlFont(11.5, QFont::DemiBold);
}

QFont portFont()
{
    return controlFont(9.5);
}

} // namespace

ServerSheetTile::ServerSheetTile(RemoteScheme scheme, QWidget *parent)
    : ChoiceButton(parent)
    , m_scheme(scheme)
{
    setText(title());
    //: How a screen reader reads a scheme tile of the server sheet: "SMB, port 445"
    setAccessibleName(tr("%1, port %2").arg(title(), portLine()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

QString ServerSheetTile::title() const
{
    switch (m_scheme) {
    case RemoteScheme::smb: return QStringLiteral("SMB");
    case RemoteScheme::sftp: return QStringLiteral("SFTP");
    // Schemes that share a tile share its title, so a tile reads the same for either member of the
    // pair.
    case RemoteScheme::ftp:
    case RemoteScheme::ftps: return QStringLiteral("FTP");
    case RemoteScheme::webdav:
    case RemoteScheme::davs: return QStringLiteral("WebDAV");
    }
    return QString();
}

QString ServerSheetTile::portLine() const
{
    // This one case names two ports; the others show the single default port of their scheme.
    if (m_scheme == RemoteScheme::webdav)
        return QStringLiteral("80 \u00B7 443");
    return QString::number(defaultPort(m_scheme));
}

QString ServerSheetTile::symbol() const
{
    return ServerSheetModel::schemeSymbol(m_scheme);
}

QSize ServerSheetTile::sizeHint() const
{
    const QFontMetrics title(titleFont());
    const QFontMetrics port(portFont());
    // The widest of title, port line and symbol frame decides, plus 12 px, which leaves 6 px on
    // either side of centred content.
    const int width = std::max({title.horizontalAdvance(this->title()), port.horizontalAdvance(portLine()), kSymbolFrame}) + 12;
    // The fixed part is 20 + 18 + 5 + 5 = 48 px, to which the two font heights are added.
    // paintEvent() steps down by the same constants, so change both together.
    return {width, kVerticalPadding * 2 + kSymbolFrame + kStackSpacing + title.height() + kStackSpacing + port.height()};
}

QSize ServerSheetTile::minimumSizeHint() const
{
    // The row may squeeze a tile below the width of its text, but not below the height its three
    // lines need.
    return {40, sizeHint().height()};
}

void ServerSheetTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = isChecked() ? ControlColors::primary() : ControlColors::secondary();
    const QFontMetrics title(titleFont());
    const QFontMetrics port(portFont());
    int y = kVerticalPadding;
    const QPixmap glyph = symbolPixmap(symbol(), kSymbolPixels, color, devicePixelRatioF());
    // The 15 px symbol sits in the middle of an 18 px frame: with y at 10 it starts at 11.5, and
    // the title's line starts at 10 + 18 + 5 = 33.
    painter.drawPixmap(QPointF((width() - kSymbolPixels) / 2.0, y + (kSymbolFrame - kSymbolPixels) / 2.0), glyph);
    y += kSymbolFrame + kStackSpacing;
    painter.setFont(titleFont());
    painter.setPen(color);
    painter.drawText(QRect(0, y, width(), title.height()), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, this->title());
    y += title.height() + kStackSpacing;
    painter.setFont(portFont());
    painter.setPen(ControlColors::tertiary());
    painter.drawText(QRect(0, y, width(), port.height()), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, portLine());
    if (hasFocus())
        paintFocusRing(painter, rect(), kTileRadius);
}

ServerSheetTiles::ServerSheetTiles(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_highlight(new SlidingHighlight(this))
{
    setObjectName(QStringLiteral("server.tiles"));
    //: The screen reader's name of the server sheet's row of protocol tiles
    setAccessibleName(tr("Server type"));
    setAccessibleRole(this, QAccessible::Grouping);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    row->setSpacing(kRowPadding);
    for (RemoteScheme scheme : {RemoteScheme::smb, RemoteScheme::sftp, RemoteScheme::ftp, RemoteScheme::webdav}) {
        auto *tile = new ServerSheetTile(scheme, this);
        tile->setObjectName(QStringLiteral("server.tile.") + rawValue(scheme));
        m_tiles << tile;
        row->addWidget(tile, 1);
        connect(tile, &QAbstractButton::clicked, this, [this, scheme] { m_model.selectScheme(scheme); });
        connect(tile, &ChoiceButton::stepRequested, this, [this, tile](int step) { stepChoice(m_tiles, tile, step); });
    }
    connect(&m_model, &ServerSheetModel::schemeChanged, this, [this] { follow(true); });
    followTheme(this);
    // Runs after the loop because it needs the tiles; without animation, the highlight does not
    // slide in on creation.
    follow(false);
}

ServerSheetTile *ServerSheetTiles::tile(RemoteScheme scheme) const
{
    for (ChoiceButton *tile : m_tiles) {
        // Only the scheme asked for is folded, so the tiles must be built from schemes that
        // folding leaves unchanged. The cast holds because the constructor puts nothing but
        // ServerSheetTile objects in m_tiles.
        if (static_cast<ServerSheetTile *>(tile)->scheme() == ServerSheetModel::foldedScheme(scheme))
            return static_cast<ServerSheetTile *>(tile);
    }
    return nullptr;
}

void ServerSheetTiles::follow(bool animate)
{
    // When no tile matches, this is null: every tile is then unmarked and the highlight is given
    // no rectangle.
    ServerSheetTile *selected = tile(m_model.scheme());
    for (ChoiceButton *tile : m_tiles)
        tile->setChosen(tile == selected);
    setChoiceTabStop(m_tiles);
    m_highlight->moveTo(selectedRect(), animate);
}

std::optional<QRectF> ServerSheetTiles::selectedRect() const
{
    // A tile's geometry is in the coordinates of this widget, its parent, which are the ones
    // paintEvent() draws the highlight in.
    if (ServerSheetTile *selected = tile(m_model.scheme()))
        return QRectF(selected->geometry());
    return std::nullopt;
}

void ServerSheetTiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The highlight must stay under its tile while the width changes; a slide would trail behind
    // it.
    m_highlight->moveTo(selectedRect(), false);
}

bool ServerSheetTiles::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Tiles can move without a resize of the row, for instance when a size hint changes, so the
    // highlight is also placed again after these events.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        m_highlight->moveTo(selectedRect(), false);
    return handled;
}

void ServerSheetTiles::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The faint chip goes first, since the highlight lies over it.
    GlassChip{0.05, std::nullopt, kRowRadius}.paint(painter, rect());
    if (const std::optional<QRectF> selected = m_highlight->rect())
        GlassChip{PillSegments::highlightTint(ControlColors::scheme()), std::nullopt, kTileRadius}.paint(painter, *selected);
}

} // namespace wf
