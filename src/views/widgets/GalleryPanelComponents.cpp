#include "views/widgets/GalleryPanelComponents.h"

#include "model/SystemColors.h"
#include "model/icons/FileIcons.h"
#include "model/icons/FileTags.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PopupPlacing.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QFutureWatcher>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr TagColor kColors[] = {TagColor::red,  TagColor::orange, TagColor::yellow, TagColor::green,
                                TagColor::blue, TagColor::purple, TagColor::gray};

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void drawSymbol(QPainter &painter, const QString &symbol, int points, const QColor &color, const QPointF &centre,
                qreal ratio)
{
    const QPixmap pixmap = symbolPixmap(symbol, points, color, ratio);
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), pixmap);
}

void fillCapsule(QPainter &painter, const QRectF &box, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(path, color);
}

} // namespace

// ---- SectionHeader -----------------------------------------------------------------------

SectionHeader::SectionHeader(const QString &title, const std::optional<QString> &trailing, std::function<void()> action,
                             QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 6);
    m_title = new QLabel(title.toUpper(), this);
    QFont font = controlFont(10.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    m_title->setFont(font);
    setTextColor(m_title, ControlColors::secondary());
    row->addWidget(m_title);
    row->addStretch(1);
    if (trailing && action) {
        m_button = new QPushButton(*trailing, this);
        m_button->setFlat(true);
        m_button->setFont(controlFont(11));
        m_button->setCursor(Qt::PointingHandCursor);
        m_button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                                    .arg(ControlColors::accent().name(QColor::HexArgb)));
        connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        row->addWidget(m_button);
    }
}

QString SectionHeader::shownTitle() const
{
    return m_title->text();
}

void SectionHeader::setTrailing(const QString &text)
{
    if (m_button)
        m_button->setText(text);
}

// ---- ProvenanceBadge -----------------------------------------------------------------------

ProvenanceBadge::ProvenanceBadge(GalleryInfoRules::Provenance provenance, QWidget *parent)
    : QWidget(parent)
    , m_provenance(std::move(provenance))
{
    setObjectName(QStringLiteral("provenanceBadge"));
    setToolTip(m_provenance.label);
}

QString ProvenanceBadge::symbol() const
{
    switch (m_provenance.kind) {
    case GalleryInfoRules::Provenance::Kind::local: return QStringLiteral("internaldrive");
    case GalleryInfoRules::Provenance::Kind::cloud: return QStringLiteral("icloud");
    case GalleryInfoRules::Provenance::Kind::remote: return QStringLiteral("cloud");
    }
    return {};
}

QColor ProvenanceBadge::color() const
{
    switch (m_provenance.kind) {
    case GalleryInfoRules::Provenance::Kind::local: return ControlColors::secondary();
    case GalleryInfoRules::Provenance::Kind::cloud: return SystemColors::blue.in(ControlColors::scheme());
    case GalleryInfoRules::Provenance::Kind::remote: return SystemColors::teal.in(ControlColors::scheme());
    }
    return {};
}

QSize ProvenanceBadge::sizeHint() const
{
    const QFontMetrics metrics(controlFont(9.5, QFont::DemiBold));
    return {8 + 11 + 4 + metrics.horizontalAdvance(m_provenance.label) + 8, std::max(18, metrics.height() + 6)};
}

void ProvenanceBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = color();
    fillCapsule(painter, QRectF(rect()), ControlColors::withOpacity(ink, 0.14));
    drawSymbol(painter, symbol(), 9, ink, QPointF(8 + 5.5, height() / 2.0), devicePixelRatioF());
    painter.setFont(controlFont(9.5, QFont::DemiBold));
    painter.setPen(ink);
    painter.drawText(QRect(8 + 11 + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_provenance.label);
}

// ---- SyncStrip --------------------------------------------------------------------------------

SyncStrip::SyncStrip(const QColor &dot, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_dot(dot)
{
    setObjectName(QStringLiteral("syncStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10 + 7 + 8, 8, 10, 8);
    m_text = new QLabel(text, this);
    m_text->setFont(controlFont(11));
    m_text->setWordWrap(true);
    m_text->setMaximumHeight(QFontMetrics(m_text->font()).lineSpacing() * 2 + 2);
    setTextColor(m_text, ControlColors::secondary());
    row->addWidget(m_text, 1);
}

QString SyncStrip::text() const
{
    return m_text->text();
}

void SyncStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(back, ControlColors::withOpacity(ControlColors::primary(), 0.05));
    painter.setBrush(m_dot);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(10, height() / 2.0 - 3.5, 7, 7));
}

// ---- TagPill --------------------------------------------------------------------------------

TagPill::TagPill(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
{
    setObjectName(QStringLiteral("tagPill"));
    setAccessibleName(name);
}

QColor TagPill::dotColor(const QString &name)
{
    for (const TagColor color : kColors)
        if (name.compare(FileTags::tagName(color), Qt::CaseInsensitive) == 0)
            return ThemeService::tagColor(color);
    return ControlColors::secondary();
}

QSize TagPill::sizeHint() const
{
    const QFontMetrics metrics(controlFont(11, QFont::Medium));
    return {9 + 7 + 5 + metrics.horizontalAdvance(m_name) + 9, metrics.height() + 8};
}

void TagPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillCapsule(painter, QRectF(rect()), ControlColors::withOpacity(ControlColors::primary(), 0.07));
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor(m_name));
    painter.drawEllipse(QRectF(9, height() / 2.0 - 3.5, 7, 7));
    painter.setFont(controlFont(11, QFont::Medium));
    painter.setPen(ControlColors::primary());
    painter.drawText(QRect(9 + 7 + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_name);
}

// ---- AddTagMenu -----------------------------------------------------------------------------

namespace {

class Swatch : public QAbstractButton
{
public:
    Swatch(TagColor color, const AddTagMenu *menu, QWidget *parent)
        : QAbstractButton(parent)
        , m_color(color)
        , m_menu(menu)
    {
        setFixedSize(18, 18);
        setToolTip(FileTags::tagName(color));
        setAccessibleName(FileTags::tagName(color));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool on = m_menu->selected().contains(m_color);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::tagColor(m_color));
        painter.drawEllipse(QRectF(rect()));
        const qreal line = on ? 2 : 1;
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::primary(), on ? 0.9 : 0.15), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2));
        if (on)
            drawSymbol(painter, QStringLiteral("checkmark"), 8, Qt::white, QRectF(rect()).center(), devicePixelRatioF());
    }

private:
    TagColor m_color;
    const AddTagMenu *m_menu;
};

} // namespace

class AddTagMenu::Popup : public QWidget
{
public:
    Popup(AddTagMenu *menu)
        : QWidget(menu, Qt::Popup)
    {
        setObjectName(QStringLiteral("addTagPopup"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        for (const TagColor color : kColors) {
            auto *swatch = new Swatch(color, menu, this);
            connect(swatch, &QAbstractButton::clicked, this, [menu, color] {
                if (menu->m_onToggle)
                    menu->m_onToggle(color);
                menu->update();
            });
            swatches.append({color, swatch});
            row->addWidget(swatch);
        }
    }
    QList<std::pair<TagColor, QAbstractButton *>> swatches;
};

AddTagMenu::AddTagMenu(QSet<TagColor> selected, std::function<void(TagColor)> onToggle, QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(std::move(selected))
    , m_onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("addTagMenu"));
    setText(tr("Add", "Add-tag chip label"));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_popup && m_popup->isVisible())
            m_popup->hide();
        else
            openPopup();
    });
}

AddTagMenu::~AddTagMenu() = default;

void AddTagMenu::setSelected(const QSet<TagColor> &selected)
{
    m_selected = selected;
    if (m_popup)
        m_popup->update();
    for (QWidget *child : m_popup ? m_popup->findChildren<QWidget *>() : QList<QWidget *>())
        child->update();
}

QWidget *AddTagMenu::popup() const
{
    return m_popup && m_popup->isVisible() ? m_popup : nullptr;
}

QAbstractButton *AddTagMenu::swatch(TagColor color) const
{
    if (!popup())
        return nullptr;
    for (const auto &[each, button] : m_popup->swatches)
        if (each == color)
            return button;
    return nullptr;
}

void AddTagMenu::openPopup()
{
    if (!m_popup)
        m_popup = new Popup(this);
    m_popup->adjustSize();
    // Under the chip, centred on it, as an arrow on its bottom edge would point.
    placePopupUnder(m_popup, this, 4, PopupAlignment::centred);
    m_popup->show();
}

QSize AddTagMenu::sizeHint() const
{
    const QFontMetrics metrics(controlFont(11, QFont::Medium));
    return {9 + 9 + 4 + metrics.horizontalAdvance(text()) + 9, metrics.height() + 8};
}

void AddTagMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::primary(), 0.18), 1));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor ink = ControlColors::secondary();
    drawSymbol(painter, QStringLiteral("plus"), 9, ink, QPointF(9 + 4.5, height() / 2.0), devicePixelRatioF());
    painter.setFont(controlFont(11, QFont::Medium));
    painter.setPen(ink);
    painter.drawText(QRect(9 + 9 + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- GroupedRows ----------------------------------------------------------------------------

GroupedRows::GroupedRows(const QList<Row> &rows, QWidget *parent)
    : QWidget(parent)
    , m_rows(rows)
{
    setObjectName(QStringLiteral("groupedRows"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype at = 0; at < rows.size(); ++at) {
        if (at > 0) {
            auto *line = new QWidget(this);
            line->setObjectName(QStringLiteral("groupedRowsDivider"));
            line->setFixedHeight(1);
            auto *inset = new QHBoxLayout;
            inset->setContentsMargins(12, 0, 0, 0);
            inset->addWidget(line);
            line->setAutoFillBackground(true);
            QPalette palette = line->palette();
            palette.setColor(QPalette::Window, ControlColors::separator());
            line->setPalette(palette);
            column->addLayout(inset);
        }
        auto *row = new QHBoxLayout;
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        auto *label = new QLabel(rows[at].first, this);
        label->setFont(controlFont(11.5));
        setTextColor(label, ControlColors::secondary());
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *value = new QLabel(rows[at].second, this);
        value->setFont(controlFont(11.5, QFont::DemiBold));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setMaximumHeight(QFontMetrics(value->font()).lineSpacing() * 2 + 2);
        value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        setTextColor(value, ControlColors::primary());
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(value, 1, Qt::AlignTop);
        column->addLayout(row);
        m_values.append(value);
    }
}

int GroupedRows::dividerCount() const
{
    return int(findChildren<QWidget *>(QStringLiteral("groupedRowsDivider")).size());
}

QLabel *GroupedRows::valueLabel(int row) const
{
    return m_values.value(row);
}

void GroupedRows::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(back, ControlColors::withOpacity(ControlColors::primary(), 0.06));
}

// ---- AppRow ---------------------------------------------------------------------------------

AppRow::AppRow(const platform::DesktopApplication &app, bool isDefault, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_app(app)
    , m_default(isDefault)
{
    setObjectName(QStringLiteral("appRow"));
    setAccessibleName(app.name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // An "Icon=" path is read from disk: off the GUI thread.
    auto *watcher = new QFutureWatcher<std::optional<IconImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<IconImage>>::finished, this, [this, watcher] {
        if (watcher->future().resultCount() && watcher->future().result())
            m_icon = watcher->future().result()->toIcon();
        update();
        watcher->deleteLater();
    });
    watcher->setFuture(platform::ThreadPools::run(platform::ThreadPools::utility(),
                                                  [icon = app.icon] { return FileIcons::applicationIcon(icon); }));
}

QSize AppRow::sizeHint() const
{
    return {200, QFontMetrics(controlFont(12)).height() + 16};
}

void AppRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AppRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), ControlColors::withOpacity(ControlColors::primary(), m_hovered ? 0.05 : 0));
    if (!m_icon.isNull())
        m_icon.paint(&painter, QRect(12, (height() - 16) / 2, 16, 16));
    int right = width() - 12;
    if (m_default) {
        painter.setFont(controlFont(11));
        painter.setPen(ControlColors::secondary());
        const QString label = tr("Default", "Marks the default app in Open With");
        const int advance = painter.fontMetrics().horizontalAdvance(label);
        painter.drawText(QRect(right - advance, 0, advance, height()), Qt::AlignVCenter | Qt::AlignRight, label);
        right -= advance + 10;
    } else {
        drawSymbol(painter, QStringLiteral("chevron.right"), 9, ControlColors::tertiary(), QPointF(right - 4, height() / 2.0),
                   devicePixelRatioF());
        right -= 18;
    }
    painter.setFont(controlFont(12));
    painter.setPen(ControlColors::primary());
    const QRect name(12 + 16 + 10, 0, std::max(0, right - (12 + 16 + 10)), height());
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_app.name, Qt::ElideRight, name.width()));
}

} // namespace wf
