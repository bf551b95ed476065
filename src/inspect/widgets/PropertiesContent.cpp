/*
 * Builds the body of an item's information panel from top to bottom: icon, name and kind line,
 * action capsules, tags, and a switcher over three tabs. The item is copied at construction, and
 * the buttons and tabs all work from that copy. Choosing a segment leads to setSelectedTab(),
 * which destroys the old tab and makes the new one, so a tab keeps no state between visits.
 * heightChanged() goes out on each switch and on each layout request, so a container can follow
 * the content's size.
 */
#include "inspect/widgets/PropertiesContent.h"

#include "drawer/widgets/SharePicker.h"
#include "inspect/PropertiesFacts.h"
#include "inspect/QuickLookCoordinator.h"
#include "inspect/widgets/PropertiesActivityTab.h"
#include "inspect/widgets/PropertiesOverviewTab.h"
#include "inspect/widgets/PropertiesSharingTab.h"
#include "model/SystemColors.h"
#include "model/icons/FileIcons.h"
#include "model/locations/RemoteUrl.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "views/ListCellValues.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

/// A capsule button: the symbol and an optional title, 28 px high; prominent ones on the
/// accent, plain ones on the text colour at 6 % (10 % hovered).
class CapsuleAction final : public QAbstractButton
{
public:
    CapsuleAction(const QString &symbol, const QString &title, bool prominent, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_prominent(prominent)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; without it the fill
        // chosen by underMouse() could lag behind.
        setAttribute(Qt::WA_Hover);
        setFont(controlFont(11.5, QFont::DemiBold));
        setFixedHeight(28);
        // Without a title the button is 28 by 28, which the corner radius of 14 turns into a
        // circle.
        if (title.isEmpty())
            setFixedWidth(28);
    }
    QSize sizeHint() const override
    {
        if (text().isEmpty())
            return {28, 28};
        // Margin, symbol, gap, text and margin: a title 40 px wide gives 82. paintEvent() uses the
        // same margins and gap, so a change here needs one there.
        return {12 + 13 + 5 + fontMetrics().horizontalAdvance(text()) + 12, 28};
    }
    bool isProminent() const { return m_prominent; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Prominent buttons look the same hovered or not; only the plain fill answers the pointer.
        const QColor fill = m_prominent ? ControlColors::systemAccent()
                                        : ControlColors::withOpacity(ControlColors::primary(), underMouse() ? 0.1 : 0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QColor ink = m_prominent ? QColor(Qt::white) : ControlColors::primary();
        const QPixmap glyph = symbolPixmap(m_symbol, 13, ink, devicePixelRatioF());
        // Pixmap sizes are in device pixels while painting is in logical ones. A glyph 26 pixels
        // wide at ratio 2 counts as 13, which leaves 7.5 px on each side in a button without a
        // title.
        const double glyphWidth = glyph.width() / glyph.devicePixelRatio();
        const double glyphHeight = glyph.height() / glyph.devicePixelRatio();
        if (text().isEmpty()) {
            painter.drawPixmap(QPointF((width() - glyphWidth) / 2, (height() - glyphHeight) / 2), glyph);
            return;
        }
        painter.drawPixmap(QPointF(12, (height() - glyphHeight) / 2), glyph);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(12 + glyphWidth + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
    bool m_prominent;
};

/// A tag: its colour dot and its name on a faint capsule.
class TagChip final : public QWidget
{
public:
    TagChip(const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_name(name)
    {
        setObjectName(QStringLiteral("tagChip"));
        setFont(controlFont(11, QFont::Medium));
        // The width adds up margin, dot, gap, text and margin, so a name 30 px wide gives a chip
        // of 60. The font must be set before this line, since the metrics come from it.
        setFixedSize(9 + 7 + 5 + fontMetrics().horizontalAdvance(name) + 9, fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.07));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // Looked up at each paint, so the dot follows a change of colour scheme at the next
        // repaint.
        painter.setBrush(PropertiesContent::tagDotColor(m_name));
        painter.drawEllipse(QRectF(9, (height() - 7) / 2.0, 7, 7));
        painter.setPen(ControlColors::primary());
        // The text starts at 21, past the left margin, the dot and the gap.
        painter.drawText(QRect(9 + 7 + 5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, platform::displayText(m_name));
    }

private:
    QString m_name;
};

constexpr int kWidth = 360;

} // namespace

QString PropertiesContent::kindLabel(const FileItem &item)
{
    // No packages on Linux: every directory is a folder.
    if (item.isDirectory)
        return tr("Folder");
    // Falls through to the unknown label in three cases: the item has no type, the type has no
    // description, or its description is itself the unknown text.
    if (item.utType) {
        QString description = kindText(*item.utType);
        if (!description.isEmpty() && description != unknownKindText()) {
            // Only the first character changes, by the rules of the user's locale: "plain text"
            // becomes "Plain text". The emptiness test above has to come first, because this
            // indexes position 0.
            description[0] = QLocale().toUpper(description.left(1)).at(0);
            return description;
        }
    }
    return unknownKindText();
}

QColor PropertiesContent::tagDotColor(const QString &name)
{
    // The colour is derived from the tag's name alone, ignoring case: "Red" and "RED" both match,
    // and both spellings of gray do. Any other name, such as "Work", gets the secondary text
    // colour.
    const QString lower = name.toLower();
    const ColorScheme side = ControlColors::scheme();
    if (lower == u"red")
        return SystemColors::red.in(side);
    if (lower == u"orange")
        return SystemColors::orange.in(side);
    if (lower == u"yellow")
        return SystemColors::yellow.in(side);
    if (lower == u"green")
        return SystemColors::green.in(side);
    if (lower == u"blue")
        return SystemColors::blue.in(side);
    if (lower == u"purple")
        return SystemColors::purple.in(side);
    if (lower == u"gray" || lower == u"grey")
        return SystemColors::gray.in(side);
    return ControlColors::secondary();
}

PropertiesContent::PropertiesContent(const FileItem &item, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("propertiesContent"));
    setMaximumWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The layout keeps the widget's minimum and maximum size in step with its contents, so the
    // panel cannot be squeezed below what the current tab needs.
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // Header.
    auto *header = new QVBoxLayout;
    header->setContentsMargins(18, 8, 18, 12);
    header->setSpacing(12);
    auto *identity = new QHBoxLayout;
    identity->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("propertiesIcon"));
    m_icon->setFixedSize(48, 48);
    identity->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(platform::displayText(item.name), this);
    m_name->setObjectName(QStringLiteral("propertiesName"));
    m_name->setFont(controlFont(14, QFont::DemiBold));
    m_name->setWordWrap(true);
    // A file name may contain something like "<b>", which QLabel could otherwise take for markup.
    m_name->setTextFormat(Qt::PlainText);
    texts->addWidget(m_name);
    // A folder's size is withheld from the line even when the item carries one.
    m_kind = new QLabel(PropertiesFacts::headerLine(kindLabel(item), item.isDirectory ? std::nullopt : item.size, item.modifiedDate), this);
    m_kind->setObjectName(QStringLiteral("propertiesKind"));
    m_kind->setFont(controlFont(11));
    m_kind->setWordWrap(true);
    QPalette palette = m_kind->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_kind->setPalette(palette);
    texts->addWidget(m_kind);
    identity->addLayout(texts, 1);
    header->addLayout(identity);

    auto *capsules = new QHBoxLayout;
    capsules->setSpacing(8);
    // Adds one button and wires it up. A tip doubles as the accessible name, which a button
    // without a title needs, since nothing else would name it. The order of the calls is both the
    // order on screen and that of capsuleTitles().
    const auto addCapsule = [&](const QString &symbol, const QString &title, bool prominent, const QString &tip, auto action) {
        auto *capsule = new CapsuleAction(symbol, title, prominent, this);
        capsule->setObjectName(QStringLiteral("propertiesCapsule"));
        if (!tip.isEmpty()) {
            capsule->setToolTip(tip);
            capsule->setAccessibleName(tip);
        } else {
            capsule->setAccessibleName(title);
        }
        connect(capsule, &QAbstractButton::clicked, this, action);
        capsules->addWidget(capsule);
        m_capsules.append(capsule);
    };
    // A remote item gets a single capsule, which therefore carries its title, and an icon chosen
    // from its type alone. Open, Quick Look, Share and the icon loaded by URL are kept for the
    // others.
    if (isInAppRemote(item.url)) {
        addCapsule(QStringLiteral("doc.on.doc"), tr("Copy Path"), false, QString(), [this] { copyPath(); });
        m_icon->setPixmap(FileIcons::icon(item.utType ? std::optional<QString>(*item.utType) : std::nullopt, item.isDirectory).toIcon().pixmap(48, 48));
    } else {
        if (item.isDirectory)
            addCapsule(QStringLiteral("folder"), tr("Open"), true, QString(), [this] { FileOperations::open(m_item.url); });
        else
            addCapsule(QStringLiteral("eye"), tr("Quick Look"), true, QString(), [this] { QuickLookCoordinator::shared().show({m_item.url}); });
        //: Get Info capsule: offers the item to another program (e-mail)
        addCapsule(QStringLiteral("square.and.arrow.up"), tr("Share"), false, QString(), [this] { SharePicker::show({m_item.url}); });
        addCapsule(QStringLiteral("doc.on.doc"), QString(), false, tr("Copy Path"), [this] { copyPath(); });
        // The icon may arrive after this widget is gone; the guarded pointer is null by then and
        // the result is dropped.
        QPointer<PropertiesContent> self(this);
        FileIcons::loadIcon(item.url, [self](const IconImage &icon) {
            if (self)
                self->m_icon->setPixmap(icon.toIcon().pixmap(48, 48));
        });
    }
    capsules->addStretch(1);
    header->addLayout(capsules);
    column->addLayout(header);

    // Tags, in stored order; no row without tags.
    if (item.tagNames && !item.tagNames->isEmpty()) {
        // Made only when there is at least one tag. Otherwise m_tags stays null, which tagNames()
        // takes as "no row".
        m_tags = new QWidget(this);
        m_tags->setObjectName(QStringLiteral("propertiesTags"));
        auto *row = new QHBoxLayout(m_tags);
        row->setContentsMargins(18, 2, 18, 12);
        row->setSpacing(6);
        for (const QString &name : *item.tagNames)
            row->addWidget(new TagChip(name, m_tags));
        row->addStretch(1);
        column->addWidget(m_tags);
    }

    const QVariantList tabs{int(Tab::overview), int(Tab::activity), int(Tab::sharing)};
    // The segments carry the tabs as plain integers, turned back into Tab here and in the
    // selection handler, so the two lists of tabs must cover the same values.
    m_switcher = new CapsuleSegments(tabs, int(Tab::overview), [](const QVariant &value) {
        switch (Tab(value.toInt())) {
        case Tab::overview: return tr("Overview");
        case Tab::activity: return tr("Activity");
        case Tab::sharing: return tr("Sharing");
        }
        // Reached only by a number outside the enum; the switch itself has no default.
        return QString();
    }, {}, false, true, this);
    m_switcher->setObjectName(QStringLiteral("propertiesTabs"));
    auto *switcherRow = new QHBoxLayout;
    switcherRow->setContentsMargins(18, 0, 18, 0);
    switcherRow->addWidget(m_switcher);
    column->addLayout(switcherRow);
    connect(m_switcher, &CapsuleSegments::selectionChanged, this, [this] { setSelectedTab(Tab(m_switcher->selection().toInt())); });

    m_tabArea = new QVBoxLayout;
    m_tabArea->setContentsMargins(18, 14, 18, 14);
    column->addLayout(m_tabArea);
    column->addStretch(1);
    // No tab exists yet, so the call passes the "already selected" test although overview may be
    // the current value, and builds the first tab.
    setSelectedTab(Tab::overview);
}

void PropertiesContent::setSelectedTab(Tab tab)
{
    // Selecting the current tab again does nothing, so its loaded content is kept. Both conditions
    // are needed: without the first, no initial tab would be built.
    if (m_tabContent && tab == m_tab)
        return;
    // Stored before the switcher is updated. If that update reports a selection change, the nested
    // call finds this tab already current and returns, instead of building the content twice.
    m_tab = tab;
    if (m_switcher->selection().toInt() != int(tab))
        m_switcher->setSelection(int(tab));
    // Deleted at once rather than later, so the old and new tabs never share the area. Deleting
    // null on the first call has no effect.
    delete m_tabContent;
    // Only the chosen tab exists: switching builds it afresh, so it starts its loading again.
    switch (tab) {
    case Tab::overview: m_tabContent = new PropertiesOverviewTab(m_item, this); break;
    case Tab::activity: m_tabContent = new PropertiesActivityTab(m_item, this); break;
    case Tab::sharing: m_tabContent = new PropertiesSharingTab(m_item, this); break;
    }
    m_tabArea->addWidget(m_tabContent);
    Q_EMIT heightChanged();
}

bool PropertiesContent::event(QEvent *event)
{
    // Qt posts this when something inside asks for a new layout, as when the activity tab rebuilds
    // its rows, so growth within a tab is reported as well as a switch.
    if (event->type() == QEvent::LayoutRequest)
        Q_EMIT heightChanged();
    return QWidget::event(event);
}

QString PropertiesContent::nameText() const
{
    return m_name->text();
}

QString PropertiesContent::kindLineText() const
{
    return m_kind->text();
}

QStringList PropertiesContent::capsuleTitles() const
{
    QStringList titles;
    // Uses accessible names because a symbol-only capsule has no text. A local folder gives Open,
    // Share, Copy Path; a local file has Quick Look in place of Open.
    for (const QWidget *capsule : m_capsules)
        titles.append(capsule->accessibleName());
    return titles;
}

QStringList PropertiesContent::tagNames() const
{
    // Reports the tags shown as a row, in the same order, and an empty list when no row was made.
    return m_tags && m_item.tagNames ? *m_item.tagNames : QStringList();
}

bool PropertiesContent::hasIcon() const
{
    // For an item whose icon is loaded by URL this stays false until the callback has delivered a
    // pixmap that is not null.
    return !m_icon->pixmap().isNull();
}

void PropertiesContent::copyPath()
{
    const QString path = platform::localPath(m_item.url).value_or(m_item.url.path());
    QGuiApplication::clipboard()->setText(platform::displayText(path));
}

} // namespace wf
