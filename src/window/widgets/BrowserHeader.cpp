#include "window/widgets/BrowserHeader.h"

#include "browser/BrowserState.h"
#include "browser/LocationTrail.h"
#include "devices/widgets/DeviceHeader.h"
#include "model/MobileDeviceService.h"
#include "model/locations/ServerStore.h"
#include "offload/widgets/CardHeader.h"
#include "operations/widgets/TrashSpaceStrip.h"
#include "platform/DefaultsStore.h"
#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/EmptyTrashButton.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/ExtractArchiveButton.h"

#include <QtCore/QDate>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// The measures of the standard header that differ between full and medium chrome.
struct Measures {
    int side, top, bottom, title, markSymbol, markText, markHeight;
};
constexpr Measures kFull{24, 18, 12, 22, 11, 12, 22};
constexpr Measures kMedium{16, 10, 8, 17, 10, 11, 20};
/// The inline row's side mark and title.
constexpr Measures kInline{0, 0, 0, 17, 10, 11, 20};

const Measures &measuresFor(PaneChrome chrome)
{
    return chrome == PaneChrome::full ? kFull : kMedium;
}

/// A one-line label that keeps its whole text (text(), the tooltip) and draws what fits,
/// truncated in the middle or at the end. Its minimum width is a few characters, so that it
/// gives way before the things beside it. It draws inside its contents rectangle, the part
/// QLabel repaints when the text changes, so that no ink of an old text outlives it.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(const QFont &font, Qt::TextElideMode mode, QWidget *parent)
        : QLabel(parent)
        , m_mode(mode)
    {
        setFont(font);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return {fontMetrics().horizontalAdvance(text()) + 1 + margins.left() + margins.right(),
                fontMetrics().height() + margins.top() + margins.bottom()};
    }
    QSize minimumSizeHint() const override
    {
        const QMargins margins = contentsMargins();
        const int least = fontMetrics().horizontalAdvance(QStringLiteral("a\u2026z")) + margins.left() + margins.right();
        return {std::min(sizeHint().width(), least), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QRect box = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), m_mode, box.width());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
        // A truncated text is read whole in its tooltip.
        if (shown != text() && toolTip() != text())
            setToolTip(text());
    }

private:
    Qt::TextElideMode m_mode;
};

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

/// The capsule before the title: a symbol and a name on a faint fill.
class SideMark : public QWidget
{
public:
    SideMark(const QString &symbol, const QString &text, const QColor &foreground, const QColor &fill, const Measures &sizes,
             QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_text(text)
        , m_foreground(foreground)
        , m_fill(fill)
        , m_sizes(sizes)
    {
        setFont(controlFont(sizes.markText, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    const QString &text() const { return m_text; }
    QSize sizeHint() const override
    {
        return {kPadding * 2 + m_sizes.markSymbol + 2 + kSpacing + fontMetrics().horizontalAdvance(m_text), m_sizes.markHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(AnyInsettableShape::capsule().path(QRectF(rect())), m_fill);
        const int symbol = m_sizes.markSymbol + 2;
        painter.drawPixmap(QRect(kPadding, (height() - symbol) / 2, symbol, symbol),
                           symbolPixmap(m_symbol, symbol, m_foreground, devicePixelRatioF()));
        painter.setPen(m_foreground);
        painter.setFont(font());
        painter.drawText(QRect(kPadding + symbol + kSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    static constexpr int kPadding = 8;
    static constexpr int kSpacing = 5;
    QString m_symbol;
    QString m_text;
    QColor m_foreground;
    QColor m_fill;
    Measures m_sizes;
};

} // namespace

BrowserHeader::BrowserHeader(BrowserState *state, bool isInline, std::optional<ColumnListing> columnListing, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_inline(isInline)
    , m_columnListing(std::move(columnListing))
{
    setObjectName(QStringLiteral("browserHeader"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (state) {
        for (auto signal : {&BrowserState::currentURLChanged, &BrowserState::itemsChanged, &BrowserState::listedURLChanged,
                            &BrowserState::kindFilterChanged, &BrowserState::mailFilterChanged,
                            &BrowserState::searchQueryChanged, &BrowserState::isSearchingChanged,
                            &BrowserState::searchScopeURLChanged, &BrowserState::isLoadingChanged,
                            &BrowserState::searchIsWorkingChanged, &BrowserState::searchTotalChanged,
                            &BrowserState::latestModifiedDateChanged, &BrowserState::serverOwnerChanged,
                            &BrowserState::awaitsSearchAnswerChanged})
            connect(state, signal, this, &BrowserHeader::refresh);
    }
    followFormFacts(this, state, [this] { refresh(); });
    connect(&ServerStore::shared(), &ServerStore::connectionsChanged, this, &BrowserHeader::refresh);
    // Colours are taken when the body is made: a new theme makes it again.
    const auto restyle = [this] {
        m_shape.reset();
        refresh();
    };
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, this, restyle);
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, this, restyle);
    refresh();
}

void BrowserHeader::followFormFacts(QObject *context, BrowserState *state, const std::function<void()> &refresh)
{
    QObject::connect(&ArchiveTrails::shared(), &ArchiveTrails::trailFound, context,
                     [pane = QPointer<BrowserState>(state), refresh](BrowserState *found) {
                         if (pane && found == pane)
                             refresh();
                     });
    QObject::connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, context,
                     [refresh](const QString &key) {
                         if (key == u"Wrenfold.settings.compactHeader")
                             refresh();
                     });
    QObject::connect(&MobileDeviceService::shared(), &MobileDeviceService::devicesChanged, context, refresh);
}

void BrowserHeader::setColumnListing(const std::optional<ColumnListing> &listing)
{
    if (m_columnListing == listing)
        return;
    m_columnListing = listing;
    applyTexts();
}

QString BrowserHeader::title() const
{
    return m_state ? BrowserHeaderTexts::title(*m_state) : QString();
}

QString BrowserHeader::shownCountText() const
{
    if (m_columnListing)
        return countText(m_columnListing->count);
    if (!m_state)
        return countText(0);
    if (std::optional<QString> found = BrowserHeaderTexts::searchCountText(*m_state))
        return *found;
    // Nothing is known of a folder whose first listing is still being read: not "Empty".
    if (m_state->isLoading() && m_state->items().isEmpty())
        return QString();
    return countText(BrowserHeaderTexts::count(*m_state, std::nullopt));
}

void BrowserHeader::layOutTitleOnly(QWidget *header, const QString &title)
{
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kFull.side, kFull.top, kFull.side, kFull.bottom);
    auto *label = new ElidedLabel(controlFont(kFull.title, QFont::Bold), Qt::ElideMiddle, header);
    label->setObjectName(QStringLiteral("browserHeaderTitle"));
    label->setText(title);
    row->addWidget(label, 1);
}

BrowserHeader::Shape BrowserHeader::shape() const
{
    Shape shape;
    if (!m_state)
        return shape;
    const QUrl &url = m_state->currentURL();
    shape.url = url;
    shape.chrome = EnvironmentValues::paneChrome(this);
    shape.form = BrowserHeaderTexts::form(url, m_inline, shape.chrome, BrowserHeaderTexts::compactHeaderSetting());
    if (shape.form != Form::standard && shape.form != Form::inlineRow)
        return shape;
    shape.trash = !m_inline && BrowserHeaderTexts::isTrash(url);
    shape.archive = BrowserHeaderTexts::archiveName(*m_state).has_value();
    shape.extract = !m_inline && BrowserHeaderTexts::isInsideArchive(*m_state);
    if (const std::optional<RemoteConnection> server = BrowserHeaderTexts::serverConnection(url))
        shape.server = server->displayName();
    else
        shape.localMark = BrowserHeaderTexts::showsLocalMark(*m_state);
    return shape;
}

void BrowserHeader::refresh()
{
    const Shape now = shape();
    if (!m_shape || *m_shape != now)
        rebuild(now);
    applyTexts();
    measureTrashWhenItChanged();
}

void BrowserHeader::rebuild(const Shape &shape)
{
    m_shape = shape;
    m_form = shape.form;
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = nullptr;
    m_title = m_count = m_archiveText = nullptr;
    m_archiveLine = nullptr;
    m_emptyTrash = nullptr;
    m_extract = nullptr;
    m_strip = nullptr;
    switch (shape.form) {
    case Form::inlineRow:
        m_body = makeInline(shape);
        break;
    case Form::device:
        if (const std::optional<MobileDevice> device = MobileDeviceService::shared().device(shape.url.host(QUrl::FullyDecoded)))
            m_body = new DeviceHeader(*device, m_state, this);
        break;
    case Form::card:
        if (const std::optional<CameraCard> card = CameraCard::card(shape.url))
            m_body = new CardHeader(*card, m_state, this);
        break;
    case Form::none:
        break;
    case Form::standard:
        m_body = makeStandard(shape);
        break;
    }
    if (m_body) {
        m_layout->addWidget(m_body);
        m_body->show();
    }
    applyNarrow();
    updateGeometry();
}

QWidget *BrowserHeader::makeSideMark(const Shape &shape, bool small, QWidget *parent)
{
    const Measures &sizes = small ? kInline : measuresFor(shape.chrome);
    if (shape.server) {
        const QColor accent = ControlColors::accent();
        auto *mark = new SideMark(QStringLiteral("server.rack"), *shape.server, accent, ControlColors::withOpacity(accent, 0.14),
                                  sizes, parent);
        mark->setObjectName(QStringLiteral("serverMark"));
        //: Accessibility: pane shows a server
        mark->setAccessibleName(tr("Server %1").arg(*shape.server));
        return mark;
    }
    if (shape.localMark) {
        //: Pane header mark on the local side when a server pane is open
        auto *mark = new SideMark(QStringLiteral("laptopcomputer"), tr("This Computer"), ControlColors::secondary(),
                                  ControlColors::withOpacity(ControlColors::primary(), 0.07), sizes, parent);
        mark->setObjectName(QStringLiteral("localMark"));
        return mark;
    }
    return nullptr;
}

QWidget *BrowserHeader::makeArchiveLine(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("archive.summary"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *symbol = new QLabel(line);
    symbol->setPixmap(symbolPixmap(QStringLiteral("doc.zipper"), 13, ControlColors::secondary(), devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    m_archiveText = new ElidedLabel(controlFont(12), Qt::ElideMiddle, line);
    m_archiveText->setObjectName(QStringLiteral("archiveSummaryText"));
    setTextColor(m_archiveText, ControlColors::secondary());
    row->addWidget(m_archiveText, 1, Qt::AlignVCenter);
    // It takes what the title and the buttons leave: the first to give way.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_archiveLine = line;
    return line;
}

QHBoxLayout *BrowserHeader::makeTitleRow(const Shape &shape, bool isInline, QWidget *body)
{
    const Measures &sizes = isInline ? kInline : measuresFor(shape.chrome);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (QWidget *mark = makeSideMark(shape, isInline, body))
        row->addWidget(mark, 0, Qt::AlignVCenter);
    m_title = new ElidedLabel(controlFont(sizes.title, QFont::Bold), Qt::ElideMiddle, body);
    m_title->setObjectName(QStringLiteral("browserHeaderTitle"));
    row->addWidget(m_title, 0, Qt::AlignBottom);
    // The smaller texts sit on the title's baseline: lifted by the difference of the descents.
    const int lift = std::max(0, m_title->fontMetrics().descent() - QFontMetrics(controlFont(12)).descent());
    if (shape.archive) {
        QWidget *line = makeArchiveLine(body);
        line->setContentsMargins(0, 0, 0, lift);
        row->addWidget(line, 1, Qt::AlignBottom);
        return row;
    }
    if (!isInline && shape.chrome != PaneChrome::full) {
        row->addStretch(1);
        return row;
    }
    // The standard header's summary is the first to give way; the inline count never does.
    m_count = isInline ? new QLabel(body) : new ElidedLabel(controlFont(12), Qt::ElideRight, body);
    m_count->setObjectName(QStringLiteral("browserHeaderCount"));
    m_count->setFont(controlFont(12));
    m_count->setContentsMargins(0, 0, 0, lift);
    m_count->setSizePolicy(isInline ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextColor(m_count, ControlColors::secondary());
    row->addWidget(m_count, isInline ? 0 : 1, Qt::AlignBottom);
    if (isInline)
        row->addStretch(1);
    return row;
}

QWidget *BrowserHeader::makeStandard(const Shape &shape)
{
    const Measures &sizes = measuresFor(shape.chrome);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("standardHeader"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(sizes.side, sizes.top, sizes.side, sizes.bottom);
    column->setSpacing(8);
    QHBoxLayout *row = makeTitleRow(shape, false, body);
    if (shape.trash) {
        m_emptyTrash = new EmptyTrashButton(m_state, m_narrow, 32, body);
        row->addWidget(m_emptyTrash, 0, Qt::AlignVCenter);
    } else if (shape.extract) {
        m_extract = new ExtractArchiveButton(m_state, m_narrow, false, body);
        row->addWidget(m_extract, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
    if (shape.trash && shape.chrome == PaneChrome::full) {
        m_strip = new TrashSpaceStrip(m_state, body);
        column->addWidget(m_strip);
    }
    return body;
}

QWidget *BrowserHeader::makeInline(const Shape &shape)
{
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("inlineHeader"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(makeTitleRow(shape, true, body));
    return body;
}

void BrowserHeader::applyTexts()
{
    if (!m_state)
        return;
    if (m_title)
        m_title->setText(title());
    const QString count = shownCountText();
    if (m_archiveText) {
        const std::optional<QString> name = BrowserHeaderTexts::archiveName(*m_state);
        m_archiveText->setText(name ? BrowserHeaderTexts::archiveSummaryText(*name, count) : QString());
    }
    if (m_count) {
        // The inline row counts; the standard header sums up, once the listing is known.
        if (m_inline || count.isEmpty())
            m_count->setText(count);
        else
            m_count->setText(BrowserHeaderTexts::summaryText(*m_state, m_columnListing, QDate::currentDate()));
    }
    if (m_body)
        m_body->updateGeometry();
}

void BrowserHeader::applyNarrow()
{
    // The inline row keeps everything whatever its width.
    const bool narrow = m_form == Form::standard && m_narrow;
    if (m_count && !m_inline)
        m_count->setVisible(!narrow);
    if (m_archiveLine && !m_inline)
        m_archiveLine->setVisible(!narrow);
    if (m_emptyTrash)
        m_emptyTrash->setNarrow(narrow);
    if (m_extract)
        m_extract->setNarrow(narrow);
    if (m_strip)
        m_strip->setNarrow(narrow);
}

void BrowserHeader::measureTrashWhenItChanged()
{
    m_trashMeasurement.follow(m_form == Form::standard ? m_state.data() : nullptr);
}

bool BrowserHeader::event(QEvent *event)
{
    if (EnvironmentChangeEvent::isChangeOf(event, EnvironmentValues::Key::paneChrome))
        refresh();
    return QWidget::event(event);
}

void BrowserHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_inline)
        return;
    const bool narrow = BrowserHeaderTexts::isNarrow(width());
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    applyNarrow();
    Q_EMIT narrowChanged(narrow);
}

} // namespace wf
