/*
 * Draws the top strip of the server sheet and keeps it in step with the model. Model signals and
 * theme changes run the same refresh, which sets the label texts and colours, cuts the subtitle to
 * its width and asks the chip to repaint. The chip keeps no symbol or colour of its own: each
 * paint asks the header, which works them out from the model's phase. A resize of the subtitle
 * label only cuts the text again.
 */
#include "remote/widgets/ServerSheetHeader.h"

#include "app/ServerSheetModel.h"
#include "remote/widgets/ServerSheetLabels.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

constexpr int kSymbolPoints = 17;
constexpr qreal kChipRadius = 11;

} // namespace

/// The symbol on its chip, drawn from the header's answers.
class ServerSheetHeader::Chip : public QWidget
{
public:
    // Runs while the header is still building its members, so it stores the pointer and calls
    // nothing on it.
    explicit Chip(ServerSheetHeader *header)
        : QWidget(header)
        , m_header(header)
    {
        setFixedSize(kChip, kChip);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const GlassChip chip = m_header->chip();
        chip.paint(painter, QRectF(rect()));
        const QPixmap glyph = symbolPixmap(m_header->symbol(), kSymbolPoints, m_header->symbolColor(), devicePixelRatioF());
        // Integer division gives (40 - 17) / 2 = 11, so a 17 px glyph has 11 px left and above, 12
        // px right and below.
        painter.drawPixmap((kChip - kSymbolPoints) / 2, (kChip - kSymbolPoints) / 2, glyph);
    }

private:
    ServerSheetHeader *m_header;
};

ServerSheetHeader::ServerSheetHeader(ServerSheetModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_chip(new Chip(this))
    , m_title(serverSheetLabel(15, QFont::DemiBold, false, this))
    , m_subtitleLabel(serverSheetLabel(11.5, QFont::Normal, false, this))
    , m_hint(serverSheetLabel(11, QFont::Medium, false, this))
{
    setObjectName(QStringLiteral("server.header"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 14);
    row->setSpacing(12);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title->setObjectName(QStringLiteral("server.header.title"));
    m_subtitleLabel->setObjectName(QStringLiteral("server.header.subtitle"));
    // Ignored keeps the text's width out of the layout: a long subtitle can't widen the sheet, and
    // setting the cut text can't change the width it was cut to.
    m_subtitleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitleLabel->installEventFilter(this);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitleLabel);
    row->addLayout(texts, 1);
    m_hint->setObjectName(QStringLiteral("server.header.hint"));
    row->addWidget(m_hint, 0, Qt::AlignVCenter);
    // The list compiles only while these signals share one signature; a signal with other
    // parameters needs its own connect.
    for (auto signal : {&ServerSheetModel::phaseChanged, &ServerSheetModel::failureChanged, &ServerSheetModel::schemeChanged,
                        &ServerSheetModel::hostChanged, &ServerSheetModel::portTextChanged, &ServerSheetModel::nameChanged})
        connect(&model, signal, this, &ServerSheetHeader::refresh);
    followTheme(this, [this] { refresh(); });
    refresh();
}

QString ServerSheetHeader::title() const
{
    return m_title->text();
}

QString ServerSheetHeader::hint() const
{
    return m_hint->text();
}

QString ServerSheetHeader::symbol() const
{
    return m_model.headerSymbol();
}

QColor ServerSheetHeader::symbolColor() const
{
    const ServerSheetModel::Phase &phase = m_model.phase();
    // A trust phase without a prompt counts as an unknown key and gives orange.
    if (phase.kind == ServerSheetModel::Phase::Kind::trust)
        return phase.prompt && phase.prompt->changed ? ControlColors::systemRed() : ControlColors::systemOrange();
    return ControlColors::withOpacity(ControlColors::primary(), 0.85);
}

GlassChip ServerSheetHeader::chip() const
{
    GlassChip chip;
    chip.radius = kChipRadius;
    chip.tint = 0.10;
    if (m_model.phase().kind == ServerSheetModel::Phase::Kind::trust) {
        // The warning's own colour at 18 %.
        chip.color = symbolColor();
        chip.tint = 0.18 / 2.2;
    }
    return chip;
}

QColor ServerSheetHeader::chipColor() const
{
    return chip().fillColor(ControlColors::scheme());
}
void ServerSheetHeader::refresh()
{
    m_title->setText(m_model.title());
    m_subtitle = m_model.subtitle();
    m_hint->setText(m_model.shortcutHint());
    // Hiding an empty hint gives its width to the texts; the label's resize then cuts the subtitle
    // anew.
    m_hint->setVisible(!m_hint->text().isEmpty());
    setLabelColor(m_title, ControlColors::primary());
    setLabelColor(m_subtitleLabel, ControlColors::secondary());
    setLabelColor(m_hint, ControlColors::tertiary());
    elideSubtitle();
    m_chip->update();
}

void ServerSheetHeader::elideSubtitle()
{
    // Cuts from the full text kept in m_subtitle, not from the label, so widening brings back what
    // was dropped.
    m_subtitleLabel->setText(m_subtitleLabel->fontMetrics().elidedText(m_subtitle, Qt::ElideMiddle, std::max(0, m_subtitleLabel->width())));
    m_subtitleLabel->setAccessibleName(m_subtitle);
}

bool ServerSheetHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_subtitleLabel && event->type() == QEvent::Resize)
        elideSubtitle();
    // The resize is only observed; passing it on lets the label handle it too.
    return QWidget::eventFilter(watched, event);
}

} // namespace wf
