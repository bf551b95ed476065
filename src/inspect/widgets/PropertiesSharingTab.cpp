#include "inspect/widgets/PropertiesSharingTab.h"

#include "inspect/widgets/ACLRow.h"
#include "inspect/widgets/AccessRow.h"
#include "inspect/widgets/AddPersonPopover.h"
#include "inspect/widgets/AdvancedPermissionsSection.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ControlStyle.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace wf {

namespace {

/// A button of the action bar drawn as a pill: the text colour at 8 % (12 % hovered) under an
/// optional symbol and the title in the text colour, centred, 6 px apart; an accent outline
/// while it holds the keyboard focus. The whole capsule takes clicks.
class ActionBarPill final : public QToolButton
{
public:
    ActionBarPill(const QString &symbol, QWidget *parent)
        : QToolButton(parent)
        , m_symbol(symbol)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(controlFont(12.5, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumHeight(34);
    }
    QSize sizeHint() const override
    {
        const int glyph = m_symbol.isEmpty() ? 0 : 11 + 6;
        return {14 + glyph + fontMetrics().horizontalAdvance(text()) + 14, 34};
    }
    QSize minimumSizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.5);
        const QRectF capsule = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(ControlColors::primary(), underMouse() && isEnabled() ? 0.12 : 0.08));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        if (hasFocus()) {
            painter.setPen(QPen(ControlColors::accent(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        }
        const QColor ink = ControlColors::primary();
        const QPixmap glyph = m_symbol.isEmpty() ? QPixmap() : symbolPixmap(m_symbol, 11, ink, devicePixelRatioF(), true);
        const double glyphWidth = glyph.isNull() ? 0 : glyph.width() / glyph.devicePixelRatio();
        const double gap = glyph.isNull() ? 0 : 6;
        const QString title = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - 16 - int(glyphWidth + gap)));
        const double titleWidth = fontMetrics().horizontalAdvance(title);
        double x = (width() - glyphWidth - gap - titleWidth) / 2;
        if (!glyph.isNull()) {
            painter.drawPixmap(QPointF(x, (height() - glyph.height() / glyph.devicePixelRatio()) / 2), glyph);
            x += glyphWidth + gap;
        }
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    }

private:
    QString m_symbol;
};

} // namespace

namespace {

constexpr int kShifts[3] = {6, 3, 0};

/// The developer setting that shows the raw grid.
constexpr QLatin1StringView kChmodAdvancedKey{"Wrenfold.settings.devtools.chmodAdvanced"};

/// A rounded panel filled with a colour at an opacity, read while painting so a theme change
/// shows at the next repaint.
class FilledPanel : public QWidget
{
public:
    FilledPanel(std::function<QColor()> fill, int radius, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill());
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    std::function<QColor()> m_fill;
    int m_radius;
};

QColor orange()
{
    return ControlColors::systemOrange();
}

/// A symbol and a wrapping text over an orange panel: a warning or the error banner.
QWidget *orangePanel(const QString &symbol, QLabel *text, Qt::Alignment alignment, QWidget *parent)
{
    auto *panel = new FilledPanel([] { return withOpacity(orange(), 0.10); }, 8, parent);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto *icon = new QLabel(panel);
    icon->setPixmap(symbolPixmap(symbol, 11, orange(), panel->devicePixelRatioF()));
    row->addWidget(icon, 0, alignment);
    text->setParent(panel);
    text->setWordWrap(true);
    text->setFont(sizedFont(text->font(), 11, QFont::Normal));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    text->setPalette(palette);
    row->addWidget(text, 1);
    return panel;
}

} // namespace

PropertiesSharingTab::PropertiesSharingTab(const FileItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_model(item)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("propertiesSharingTab"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    rebuild();
    connect(&m_model, &PropertiesSharingModel::contentChanged, this, &PropertiesSharingTab::rebuild);
    connect(&m_model, &PropertiesSharingModel::modeChanged, this, &PropertiesSharingTab::redrawRows);
    connect(&m_model, &PropertiesSharingModel::infoChanged, this, [this] {
        redrawRows();
        redrawAddPerson();
        redrawApplyToEnclosed();
    });
    connect(&m_model, &PropertiesSharingModel::aclEntriesChanged, this, &PropertiesSharingTab::redrawEntries);
    connect(&m_model, &PropertiesSharingModel::writeErrorChanged, this, &PropertiesSharingTab::redrawBanner);
    connect(&m_model, &PropertiesSharingModel::modeChanged, this, &PropertiesSharingTab::redrawApplyToEnclosed);
    connect(&m_model, &PropertiesSharingModel::applyingToEnclosedChanged, this, &PropertiesSharingTab::redrawApplyToEnclosed);
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == kChmodAdvancedKey)
            placeAdvanced();
    });
}

PropertiesSharingTab::~PropertiesSharingTab() = default;

void PropertiesSharingTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        m_model.load();
    }
}

void PropertiesSharingTab::rebuild()
{
    delete m_content;
    m_content = new QWidget(this);
    m_column->addWidget(m_content);
    for (AccessRow *&row : m_rows)
        row = nullptr;
    m_entries = m_warnings = nullptr;
    m_entryRows.clear();
    m_banner = nullptr;
    m_bannerText = m_note = nullptr;
    m_addPerson = m_applyToEnclosed = nullptr;
    m_advancedPlace = nullptr;
    m_advanced = nullptr;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    using Content = PropertiesSharingModel::Content;
    switch (m_model.content()) {
    case Content::local: buildRows(true); break;
    case Content::server: buildRows(false); break;
    case Content::serverNote:
        buildNote(QStringLiteral("network"), tr("This server doesn’t report permissions for its items."));
        break;
    case Content::linkNote:
        buildNote(QStringLiteral("network"),
                  tr("“%1” is a link. Its permissions belong to the item it points to.")
                      .arg(m_item.name.isEmpty() ? platform::lastPathComponent(m_item.url.path()) : m_item.name));
        break;
    case Content::archiveNote: buildNote(QStringLiteral("network"), tr("Items inside an archive have no permissions to change.")); break;
    }
    column->addStretch(1);
}

void PropertiesSharingTab::buildRows(bool withEntries)
{
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    auto *access = new QVBoxLayout;
    access->setSpacing(10);
    m_rows[0] = new AccessRow(QStringLiteral("person"), QString(), tr("Owner"), m_content);
    m_rows[1] = new AccessRow(QStringLiteral("person.2"), QString(), tr("Group"), m_content);
    m_rows[2] = new AccessRow(QStringLiteral("globe"), tr("everyone"), tr("All other users"), m_content);
    for (int i = 0; i < 3; ++i) {
        access->addWidget(m_rows[i]);
        connect(m_rows[i], &AccessRow::chosen, this, [this, shift = kShifts[i]](SharingAccess level) { m_model.setAccess(level, shift); });
    }
    m_entries = new QVBoxLayout;
    m_entries->setSpacing(10);
    access->addLayout(m_entries);
    m_warnings = new QVBoxLayout;
    m_warnings->setSpacing(10);
    access->addLayout(m_warnings);
    column->addLayout(access);
    m_advancedPlace = new QVBoxLayout;
    column->addLayout(m_advancedPlace);

    m_bannerText = new QLabel;
    m_bannerText->setMaximumHeight(2 * m_bannerText->fontMetrics().lineSpacing() + 4);
    m_banner = orangePanel(QStringLiteral("exclamationmark.triangle.fill"), m_bannerText, Qt::AlignVCenter, m_content);
    m_banner->setObjectName(QStringLiteral("sharingBanner"));
    column->addWidget(m_banner);

    if (withEntries) {
        auto *bar = new QHBoxLayout;
        bar->setSpacing(8);
        m_addPerson = new ActionBarPill(QStringLiteral("plus"), m_content);
        m_addPerson->setObjectName(QStringLiteral("properties.addPerson"));
        m_addPerson->setAccessibleName(tr("Add person"));
        m_addPerson->setText(tr("Add person"));
        connect(m_addPerson, &QToolButton::clicked, this, &PropertiesSharingTab::openAddPerson);
        bar->addWidget(m_addPerson, 1);
        m_applyToEnclosed = new ActionBarPill(QString(), m_content);
        m_applyToEnclosed->setObjectName(QStringLiteral("properties.applyToEnclosed"));
        connect(m_applyToEnclosed, &QToolButton::clicked, this, &PropertiesSharingTab::confirmApplyToEnclosed);
        bar->addWidget(m_applyToEnclosed, 1);
        column->addLayout(bar);
    }
    placeAdvanced();
    redrawApplyToEnclosed();
    redrawRows();
    redrawEntries();
    redrawBanner();
}

void PropertiesSharingTab::buildNote(const QString &symbol, const QString &text)
{
    auto *panel = new FilledPanel([] { return withOpacity(ControlColors::primary(), 0.05); }, 9, m_content);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(11, 10, 11, 10);
    row->setSpacing(8);
    auto *icon = new QLabel(panel);
    icon->setPixmap(symbolPixmap(symbol, 12, ControlColors::secondary(), devicePixelRatioF()));
    row->addWidget(icon);
    m_note = new QLabel(text, panel);
    m_note->setWordWrap(true);
    m_note->setFont(sizedFont(font(), 11.5, QFont::Normal));
    QPalette palette = m_note->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_note->setPalette(palette);
    row->addWidget(m_note, 1);
    static_cast<QVBoxLayout *>(m_content->layout())->addWidget(panel);
}

void PropertiesSharingTab::redrawRows()
{
    if (!m_rows[0])
        return;
    m_rows[0]->setTitle(m_model.ownerTitle());
    m_rows[1]->setTitle(m_model.groupTitle());
    for (int i = 0; i < 3; ++i)
        m_rows[i]->setLevel(m_model.access(kShifts[i]));
    redrawWarnings();
}

void PropertiesSharingTab::redrawWarnings()
{
    if (!m_warnings)
        return;
    while (QLayoutItem *item = m_warnings->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<PermissionFlag> flags = m_model.flags();
    m_rows[2]->setSymbolTint(flags.contains(PermissionFlag::worldWritable) ? orange() : ControlColors::secondary());
    const bool isDirectory = m_model.info() && m_model.info()->isDirectory;
    for (PermissionFlag flag : flags) {
        auto *text = new QLabel(permissionWarning(flag, isDirectory));
        text->setObjectName(QStringLiteral("sharingWarning"));
        const QString symbol = flag == PermissionFlag::worldWritable ? QStringLiteral("globe") : QStringLiteral("person.badge.key.fill");
        m_warnings->addWidget(orangePanel(symbol, text, Qt::AlignTop, m_content));
    }
}

void PropertiesSharingTab::redrawAddPerson()
{
    if (!m_addPerson)
        return;
    const bool unsupported = m_model.listsUnsupported();
    m_addPerson->setEnabled(!unsupported && m_model.info().has_value());
    m_addPerson->setToolTip(unsupported ? tr("This disk doesn’t keep access lists.") : QString());
}

void PropertiesSharingTab::redrawEntries()
{
    redrawAddPerson();
    if (!m_entries)
        return;
    qDeleteAll(m_entryRows);
    m_entryRows.clear();
    for (const ACLEntry &entry : m_model.aclEntries()) {
        auto *row = new ACLRow(entry, m_content);
        connect(row, &AccessRow::chosen, this, [this, entry](SharingAccess level) { m_model.changeEntry(entry, level); });
        connect(row, &AccessRow::removeRequested, this, [this, entry] { m_model.removeEntry(entry); });
        m_entries->addWidget(row);
        m_entryRows.append(row);
    }
}

void PropertiesSharingTab::redrawBanner()
{
    if (!m_banner)
        return;
    m_bannerText->setText(m_model.writeError().value_or(QString()));
    m_banner->setToolTip(m_model.writeErrorDetail());
    m_banner->setVisible(m_model.writeError().has_value());
}

void PropertiesSharingTab::placeAdvanced()
{
    if (!m_advancedPlace)
        return;
    const bool wanted = platform::DefaultsStore::shared().boolValue(QString(kChmodAdvancedKey)).value_or(false);
    if (wanted == (m_advanced != nullptr))
        return;
    if (wanted) {
        m_advanced = new AdvancedPermissionsSection(m_model, m_content);
        m_advancedPlace->addWidget(m_advanced);
    } else {
        delete m_advanced;
        m_advanced = nullptr;
    }
}

void PropertiesSharingTab::redrawApplyToEnclosed()
{
    if (!m_applyToEnclosed)
        return;
    const bool applying = m_model.isApplyingToEnclosed();
    m_applyToEnclosed->setVisible(m_model.canApplyToEnclosed());
    m_applyToEnclosed->setText(applying ? tr("Applying…") : tr("Apply to enclosed…"));
    m_applyToEnclosed->setEnabled(!applying);
}

void PropertiesSharingTab::confirmApplyToEnclosed()
{
    if (!m_model.canApplyToEnclosed() || m_model.isApplyingToEnclosed())
        return;
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = tr("Apply these permissions to all enclosed items?");
    const QString name = m_item.name.isEmpty() ? platform::lastPathComponent(m_item.url.path()) : m_item.name;
    alert.message = tr("Every file and folder inside “%1” will get this folder’s permissions. You can’t undo this action.").arg(name);
    alert.buttons = {tr("Apply"), tr("Cancel")};
    alert.cancelButton = 1;
    alert.window = window();
    platform::AlertService::shared().show(alert, this, [this](int button) {
        if (button == 0)
            m_model.applyToEnclosed();
    });
}

QString PropertiesSharingTab::bannerToolTip() const
{
    return m_banner ? m_banner->toolTip() : QString();
}

void PropertiesSharingTab::openAddPerson()
{
    if (!m_popover) {
        m_popover = new AddPersonPopover(this);
        connect(m_popover, &AddPersonPopover::picked, this, [this](const QString &name) { m_model.addPerson(name); });
    }
    m_popover->open(m_addPerson, m_model.excludedNames());
}

AccessRow *PropertiesSharingTab::accessRow(int shift) const
{
    for (int i = 0; i < 3; ++i) {
        if (kShifts[i] == shift)
            return m_rows[i];
    }
    return nullptr;
}

QList<ACLRow *> PropertiesSharingTab::entryRows() const
{
    return m_entryRows;
}

QStringList PropertiesSharingTab::warningTexts() const
{
    QStringList texts;
    for (QLabel *label : m_content->findChildren<QLabel *>(QStringLiteral("sharingWarning")))
        texts.append(label->text());
    return texts;
}

QString PropertiesSharingTab::bannerText() const
{
    return m_banner && m_model.writeError() ? *m_model.writeError() : QString();
}

QString PropertiesSharingTab::noteText() const
{
    return m_note ? m_note->text() : QString();
}

} // namespace wf
