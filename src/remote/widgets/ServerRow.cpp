/*
 * Draws a saved server as one hand-painted row, with the Edit pill as a real child button. Two
 * cached answers feed the drawing: the last-connected text, read again when the store signals a
 * change, and the live flag, asked for at the start of each paint. Both also go into the
 * accessible description, so screen readers and the painted row agree. Control runs from
 * resizeEvent, which places the pill, to paintEvent, which measures the status column and the
 * texts leftwards from the pill's edge. sizeHint uses the same fonts and gaps as the painting, so
 * the two must change together.
 */
#include "remote/widgets/ServerRow.h"

#include "model/locations/ServerStore.h"
#include "remote/ServerConnection.h"
#include "remote/ServerRowText.h"
#include "remote/widgets/ServerBadge.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

#include <algorithm>

namespace wf {

namespace {

// Measuring and painting both take their fonts from these two functions; a size changed in one
// place alone would clip or misplace text.
QFont nameFont() { return controlFont(13, QFont::DemiBold); }
QFont lineFont() { return controlFont(12); }

constexpr int kWarningSymbol = 12;
constexpr int kWarningGap = 4;
constexpr int kStatusGap = 5;

QString warningText()
{
    //: A saved server's row: its password crosses the network as plain text
    return QCoreApplication::translate("ServerRow", "Not encrypted");
}

} // namespace

// The row keeps its own copy of the connection, so an edit saved later does not reach an existing
// row.
ServerRow::ServerRow(const RemoteConnection &connection, std::function<void()> onEdit, QWidget *parent)
    : QWidget(parent)
    , m_connection(connection)
    , m_edit(new PillStyleButton(tr("Edit"), PillButtonStyle{.compact = true}, this))
{
    setObjectName(QStringLiteral("serverRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(connection.displayName());
    m_edit->setObjectName(QStringLiteral("serverRow.edit"));
    //: A saved server's row: what its Edit button edits; the placeholder is the server's name
    m_edit->setAccessibleDescription(tr("Edit %1").arg(connection.displayName()));
    // An empty callback is allowed: the pill then does nothing when clicked.
    connect(m_edit, &QAbstractButton::clicked, this, [onEdit = std::move(onEdit)] {
        if (onEdit)
            onEdit();
    });
    // A first date adds a third line and so changes the size hint; updateGeometry() tells the
    // layout, while update() alone would repaint at the old height. With the row as context, the
    // connection ends when the row is destroyed.
    connect(&ServerStore::shared(), &ServerStore::lastConnectedChanged, this, [this] {
        readLastConnected();
        updateGeometry();
        update();
    });
    followTheme(this);
    readLastConnected();
    readLive();
}

QString ServerRow::statusText() const
{
    return serverStatusText(m_connection.scheme, m_live);
}

QColor ServerRow::dotColor() const
{
    return m_live ? ControlColors::systemGreen() : ControlColors::withOpacity(ControlColors::secondary(), 0.5);
}

QColor ServerRow::statusColor() const
{
    return m_live ? ControlColors::primary() : ControlColors::secondary();
}

bool ServerRow::showsNotEncrypted() const
{
    return sendsPasswordInClear(m_connection);
}

void ServerRow::setNowForTesting(const QDateTime &now)
{
    m_now = now;
    readLastConnected();
    updateGeometry();
    update();
}

// Turns the store's date into the third line. A server without a date, or a date that yields no
// text, leaves the string empty, and an empty string is what the size, the painting and the
// description take as "no third line".
void ServerRow::readLastConnected()
{
    const QHash<QString, QDateTime> &dates = ServerStore::shared().lastConnected();
    const auto found = dates.constFind(m_connection.id());
    const std::optional<QDateTime> date = found == dates.constEnd() ? std::nullopt : std::optional(*found);
    m_lastConnected = lastConnectedText(date, m_now.value_or(QDateTime::currentDateTime())).value_or(QString());
    setAccessibleDescription(accessibleState());
}

// Runs on every paint, so it leaves early when the answer is unchanged. The description test lets
// the first call through when nothing has been described yet, even though m_live already starts as
// false.
void ServerRow::readLive()
{
    const bool live = isServerConnected(m_connection);
    if (live == m_live && !accessibleDescription().isEmpty())
        return;
    m_live = live;
    setAccessibleDescription(accessibleState());
}

// The name is left out because it is the accessible name already. The parts follow the order
// address, state, warning, date.
QString ServerRow::accessibleState() const
{
    QStringList parts{m_connection.addressLine(), statusText()};
    if (showsNotEncrypted())
        parts << warningText();
    if (!m_lastConnected.isEmpty())
        parts << m_lastConnected;
    return parts.join(QStringLiteral(", "));
}

// Measures both the connected and the disconnected wording and keeps the wider, so the name and
// address do not shift when the state flips. The dot and its gap add 7 + 5 = 12 px to the status,
// the symbol and its gap 12 + 4 = 16 px to the warning; the wider line sets the column.
int ServerRow::statusColumnWidth() const
{
    const QFontMetrics metrics(lineFont());
    int width = kDot + kStatusGap
        + std::max({metrics.horizontalAdvance(serverStatusText(m_connection.scheme, true)),
                    metrics.horizontalAdvance(serverStatusText(m_connection.scheme, false))});
    if (showsNotEncrypted())
        width = std::max(width, kWarningSymbol + kWarningGap + metrics.horizontalAdvance(warningText()));
    return width;
}

QSize ServerRow::sizeHint() const
{
    const int name = QFontMetrics(nameFont()).height();
    const int line = QFontMetrics(lineFont()).height();
    const int text = name + kLineGap + line + (m_lastConnected.isEmpty() ? 0 : kLineGap + line);
    const int status = line + (showsNotEncrypted() ? kLineGap + line : 0);
    const int content = std::max({ProtocolBadge::kSide, text, status, m_edit->sizeHint().height()});
    // Three gaps separate badge, text, status column and pill, and 160 px is the room asked for
    // the text. The fixed part is 28 + 36 + 160 = 224 px, to which the badge, the column and the
    // pill add their widths.
    const int width = 2 * kPaddingX + ProtocolBadge::kSide + 3 * kSpacing + 160 + statusColumnWidth() + m_edit->sizeHint().width();
    return {width, content + 2 * kPaddingY};
}

void ServerRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize pill = m_edit->sizeHint();
    // No layout manages the pill, so it is placed here at each resize. paintEvent reads its left
    // edge from this geometry.
    m_edit->setGeometry(width() - kPaddingX - pill.width(), (height() - pill.height()) / 2, pill.width(), pill.height());
}

void ServerRow::paintEvent(QPaintEvent *)
{
    // Comes first because the status text, its colour and the dot below all read m_live.
    readLive();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = devicePixelRatioF();

    ProtocolBadge::paint(painter, QRectF(kPaddingX, (height() - ProtocolBadge::kSide) / 2.0, ProtocolBadge::kSide, ProtocolBadge::kSide),
                         m_connection.scheme);

    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF lineMetrics(lineFont());
    const int statusWidth = statusColumnWidth();
    const double statusRight = m_edit->geometry().left() - kSpacing;
    const double textLeft = kPaddingX + ProtocolBadge::kSide + kSpacing;
    // In a very narrow row the difference would turn negative; the text then gets zero width.
    const double textWidth = std::max(0.0, statusRight - statusWidth - kSpacing - textLeft);

    const int lines = m_lastConnected.isEmpty() ? 2 : 3;
    // Centres the whole text block. With a 16 px name, 15 px lines and a date, the block is 16 + 2
    // × (3 + 15) = 52 px, so in a 76 px row it starts at y = 12.
    double y = (height() - (nameMetrics.height() + (lines - 1) * (kLineGap + lineMetrics.height()))) / 2;
    painter.setFont(nameFont());
    painter.setPen(ControlColors::primary());
    painter.drawText(QRectF(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_connection.displayName(), Qt::ElideRight, textWidth));
    y += nameMetrics.height() + kLineGap;
    painter.setFont(lineFont());
    painter.setPen(ControlColors::secondary());
    // Eliding in the middle keeps both the start and the end of a long address readable.
    painter.drawText(QRectF(textLeft, y, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(m_connection.addressLine(), Qt::ElideMiddle, textWidth));
    if (!m_lastConnected.isEmpty()) {
        y += lineMetrics.height() + kLineGap;
        painter.setPen(ControlColors::tertiary());
        painter.drawText(QRectF(textLeft, y, textWidth, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         lineMetrics.elidedText(m_lastConnected, Qt::ElideRight, textWidth));
    }

    // The state column, right-aligned against the Edit pill.
    const bool warns = showsNotEncrypted();
    const double columnHeight = lineMetrics.height() + (warns ? kLineGap + lineMetrics.height() : 0);
    double sy = (height() - columnHeight) / 2;
    const QString status = statusText();
    // The actual wording is measured here, not the column's reserved width, so the dot stays next
    // to the text. With the right edge at 400 and a 60 px status, the text starts at 340 and the
    // dot covers 328 to 335.
    const double statusAdvance = lineMetrics.horizontalAdvance(status);
    painter.setPen(statusColor());
    painter.drawText(QRectF(statusRight - statusAdvance, sy, statusAdvance, lineMetrics.height()), Qt::AlignRight | Qt::AlignVCenter, status);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    painter.drawEllipse(QRectF(statusRight - statusAdvance - kStatusGap - kDot, sy + (lineMetrics.height() - kDot) / 2, kDot, kDot));
    if (warns) {
        sy += lineMetrics.height() + kLineGap;
        const QString warning = warningText();
        const double warningWidth = lineMetrics.horizontalAdvance(warning);
        const QColor orange = ControlColors::systemOrange();
        painter.setPen(orange);
        painter.drawText(QRectF(statusRight - warningWidth, sy, warningWidth, lineMetrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                         warning);
        const QPixmap symbol = symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), kWarningSymbol, orange, ratio);
        painter.drawPixmap(QPointF(statusRight - warningWidth - kWarningGap - kWarningSymbol,
                                   sy + (lineMetrics.height() - kWarningSymbol) / 2),
                           symbol);
    }
}

// The result has no parent, so the caller takes ownership, usually by adding it to a layout. The
// divider itself becomes a child of the inset widget when the layout takes it.
QWidget *serverRowDivider()
{
    auto *inset = new QWidget;
    inset->setObjectName(QStringLiteral("serverRow.divider"));
    auto *line = new QHBoxLayout(inset);
    line->setContentsMargins(ServerRow::kPaddingX, 0, 0, 0);
    auto *divider = new Divider;
    divider->setOpacity(0.4);
    line->addWidget(divider);
    return inset;
}

} // namespace wf
