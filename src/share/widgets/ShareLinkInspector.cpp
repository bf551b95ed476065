/*
 * Shows one shared link in a scrolling side panel and lets the user copy, open, revoke or change
 * it. rebuild() is the centre: the constructor and setLink() both use it to empty the column and
 * build it anew from m_link, the key store's entry and a fresh m_draft, which has to exist before
 * the make functions read it. The edit controls write into m_draft and call draftChanged(), which
 * decides whether Update is enabled. save() sends the draft through the service in a coroutine
 * that may outlive the panel, with m_saving blocking a second save meanwhile.
 */
#include "share/widgets/ShareLinkInspector.h"

#include "app/AppIconService.h"
#include "browser/BrowserState.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "platform/UrlOpener.h"
#include "settings/widgets/SettingsToggle.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkService.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

constexpr int kSpacing = 14;
// placeButtons() subtracts this twice from the panel's width, so it has to match the column's left
// and right margins.
constexpr int kPadding = 16;
// Side of the QR picture in device-independent pixels; rebuild() multiplies it by the screen's
// pixel ratio.
constexpr int kQRShownSide = 160;

/// A rounded fill behind a group of rows: the link row and the edit section.
class RoundedPanel : public QWidget
{
public:
    // The colour comes as a function that is called at each paint, so a changed colour scheme
    // shows with the next repaint and no rebuild. The function must not be empty, since calling an
    // empty std::function throws.
    RoundedPanel(int radius, std::function<QColor()> color, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_radius(radius)
        , m_color(std::move(color))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_color());
    }

private:
    int m_radius;
    std::function<QColor()> m_color;
};

/// The status badge: its text on a capsule of its colour at 0.14.
class StatusBadge : public QLabel
{
public:
    StatusBadge(const QString &text, std::function<QColor()> color, QWidget *parent)
        : QLabel(text, parent)
        , m_color(std::move(color))
    {
        setObjectName(QStringLiteral("statusBadge"));
        QFont font = this->font();
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        setFont(font);
        // Leaves room around the text for the round ends of the capsule; the margins count towards
        // the label's size hint.
        setContentsMargins(7, 3, 7, 3);
        QPalette tinted = palette();
        tinted.setColor(QPalette::WindowText, m_color());
        setPalette(tinted);
    }
    QColor color() const { return m_color(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF box(rect());
        // Half the height as radius makes both ends full half circles: a badge 18 high gets a
        // radius of 9.
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, ControlColors::withOpacity(m_color(), 0.14));
        // QLabel opens its own painter on this widget, and two painters may not be active on one
        // widget at once. The text is drawn after the fill so that it lies on top.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    std::function<QColor()> m_color;
};

// Sizes are in pixels here, so the text does not follow the screen's font DPI. Without the
// secondary flag the label keeps the inherited text colour.
QLabel *label(const QString &text, int pixelSize, QWidget *parent, bool secondary = false)
{
    auto *shown = new QLabel(text, parent);
    QFont font = shown->font();
    font.setPixelSize(pixelSize);
    shown->setFont(font);
    if (secondary) {
        QPalette palette = shown->palette();
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        shown->setPalette(palette);
    }
    return shown;
}

// A free function, so it borrows the inspector's tr() to keep these texts in that class's
// translation context.
QString badgeText(InspectorDraft::Badge badge)
{
    switch (badge) {
    case InspectorDraft::Badge::active:
        return ShareLinkInspector::tr("Active", "Share link inspector status badge");
    case InspectorDraft::Badge::expired:
        return ShareLinkInspector::tr("Expired", "Share link inspector status badge");
    case InspectorDraft::Badge::uploading:
        return ShareLinkInspector::tr("Uploading…", "Share link inspector status badge: the file is still being uploaded");
    case InspectorDraft::Badge::revoked:
        return ShareLinkInspector::tr("Revoked", "Share link inspector status badge");
    case InspectorDraft::Badge::paused:
        return ShareLinkInspector::tr("Paused", "Share link inspector status badge");
    }
    // Reached just by a value outside the named badges. With no default case in the switch,
    // compilers can warn when a new badge has no text.
    return {};
}

// Returns a function rather than a colour, so StatusBadge can ask again at each paint. Expired,
// uploading and revoked links share the secondary colour, as would a badge added later without a
// case of its own.
std::function<QColor()> badgeColor(InspectorDraft::Badge badge)
{
    switch (badge) {
    case InspectorDraft::Badge::active:
        return [] { return ControlColors::systemGreen(); };
    case InspectorDraft::Badge::paused:
        return [] { return ControlColors::systemOrange(); };
    default:
        return [] { return ControlColors::secondary(); };
    }
}

QString dateText(const QDateTime &date)
{
    return platform::dateTimeText(date);
}

} // namespace

// onRevoke may be empty, which is tested when Revoke is clicked. The pane is not used for display;
// save() passes it on to the service with the update.
ShareLinkInspector::ShareLinkInspector(ShareLinkService &service, ShareSummary link, BrowserState *pane,
                                       std::function<void()> onRevoke, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_link(std::move(link))
    , m_pane(pane)
    , m_onRevoke(std::move(onRevoke))
{
    setObjectName(QStringLiteral("shareLinkInspector"));
    setAccessibleName(tr("Shared link", "Share link inspector, for screen readers"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *surface = new SurfaceBackground(SurfaceBackground::Kind::sidebar, this);
    outer->addWidget(surface);
    auto *surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(surface);
    scroll->setObjectName(QStringLiteral("inspectorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is resized along with the viewport. With the horizontal bar off, long texts have
    // to elide or wrap to fit the width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    surfaceLayout->addWidget(scroll);
    m_content = new QWidget(scroll);
    m_content->setAutoFillBackground(false);
    scroll->setWidget(m_content);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(kSpacing);
    // Comes last because rebuild() fills m_column and creates its widgets under m_content.
    rebuild();
}

ShareLinkInspector::~ShareLinkInspector() = default;

// An equal link returns early, which keeps what the user has typed and the focus. A different one
// replaces the whole column and m_draft, so edits not yet saved go with the old draft.
void ShareLinkInspector::setLink(const ShareSummary &link)
{
    if (link == m_link)
        return;
    m_link = link;
    rebuild();
}

// Does nothing when the service can form no URL for the link, for example when the key it needs is
// not held here.
void ShareLinkInspector::openPage(const ShareSummary &link)
{
    if (const std::optional<QUrl> url = ShareLinkService::linkURL(link))
        platform::UrlOpener::open(*url);
}

void ShareLinkInspector::rebuild()
{
    // Everything is built again from the link: the panel keeps no copy of the key store's.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // The stretch above the buttons is an item without a widget, so this test is needed.
        if (QWidget *widget = item->widget()) {
            // Out of the panel at once, deleted once whatever it is doing now is done.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // The layout item does not own its widget, so the two are released separately. takeAt()
        // has already removed the item from the layout, which makes the caller responsible for it.
        delete item;
    }
    // The old widgets are about to be deleted, and an inactive link gets no password controls and
    // no Update button. Null is what tells draftChanged() and placeButtons() that there is no such
    // button.
    m_copyButton = nullptr;
    m_passwordField = nullptr;
    m_passwordSwitch = nullptr;
    m_updateButton = nullptr;
    // A link without an entry and an entry without a password both end up as an empty stored
    // password.
    const std::optional<ShareKeyStore::Entry> entry = ShareKeyStore::shared().entry(m_link.id);
    const QString stored = entry && entry->password ? *entry->password : QString();
    // Replaces the previous draft with the link's present values. Whether the link is active is
    // settled here for this build, and the header, the facts, the edit section and the buttons all
    // go by it.
    m_draft.emplace(m_link, stored, QDateTime::currentDateTimeUtc());
    const bool active = m_draft->isActive();
    const std::optional<QUrl> url = ShareLinkService::linkURL(m_link);
    // Copying and opening need a usable URL, while revoking needs just an active link. An active
    // link whose key is missing here is therefore not live: Copy and Open Page are off and Revoke
    // stays on.
    const bool live = active && url.has_value();

    m_column->addWidget(makeHeader());
    if (url) {
        const QImage icon = AppIconService::shared().image(AppIconService::Choice::noBackground2);
        // When no code can be made for the URL, the frame is left out and the rest of the panel is
        // built as usual.
        if (const std::optional<QImage> code = ShareLinkService::qrImage(*url, 200, icon)) {
            // White in any colour scheme, because scanners expect dark modules on a light
            // surround.
            auto *frame = new RoundedPanel(10, [] { return QColor(Qt::white); }, m_content);
            frame->setObjectName(QStringLiteral("qrCode"));
            auto *frameLayout = new QVBoxLayout(frame);
            frameLayout->setContentsMargins(10, 10, 10, 10);
            auto *picture = new QLabel(frame);
            picture->setAccessibleName(tr("QR code of the link", "Share link inspector, for screen readers"));
            const qreal ratio = devicePixelRatioF();
            // Scaled in device pixels and then marked with the ratio: at ratio 2 the picture is
            // 320 by 320 pixels and shows as 160. Fast transformation keeps the edges of the
            // modules hard where smoothing would blur them.
            QPixmap pixmap = QPixmap::fromImage(code->scaled(int(kQRShownSide * ratio), int(kQRShownSide * ratio), Qt::KeepAspectRatio,
                                                             Qt::FastTransformation));
            pixmap.setDevicePixelRatio(ratio);
            picture->setPixmap(pixmap);
            frameLayout->addWidget(picture);
            // A link that is no longer active keeps its code, dimmed to show that it is out of
            // use.
            m_qrOpacity = active ? 1.0 : 0.4;
            auto *fade = new QGraphicsOpacityEffect(frame);
            fade->setOpacity(m_qrOpacity);
            frame->setGraphicsEffect(fade);
            m_column->addWidget(frame, 0, Qt::AlignHCenter);
        }
    }
    // Just an encrypted link without a URL gets this note, since it is the key that is missing.
    if (m_link.encrypted && !url) {
        QLabel *note = label(tr("This link was made on another computer. Its key is not here, so it can only be revoked.",
                                "Share link inspector, when this computer does not hold the link's key"),
                             11, m_content, true);
        note->setObjectName(QStringLiteral("missingKeyNote"));
        note->setWordWrap(true);
        m_column->addWidget(note);
    }
    m_column->addWidget(makeLinkRow(url, live));
    m_column->addWidget(makeFacts(active));
    if (active)
        m_column->addWidget(makeEditSection());
    // Takes the spare height, so the buttons sit at the bottom when the content is shorter than
    // the panel.
    m_column->addStretch(1);
    m_column->addWidget(makeButtons(live, active));
    // Has to follow makeButtons(), which creates Update without settling its state. For an
    // inactive link there is no such button and the call does nothing.
    draftChanged();
}

// Reads the badge from m_draft, so the draft has to be renewed first.
QWidget *ShareLinkInspector::makeHeader()
{
    auto *header = new QWidget(m_content);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolGlyph(QStringLiteral("link"), 11, [] { return ControlColors::secondary(); }, header));
    QLabel *title = label(tr("Shared link", "Share link inspector header"), 10, header, true);
    QFont font = title->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    title->setFont(font);
    row->addWidget(title);
    row->addStretch(1);
    const InspectorDraft::Badge badge = m_draft->badge();
    auto *shown = new StatusBadge(badgeText(badge), badgeColor(badge), header);
    row->addWidget(shown);
    return header;
}

// url is the complete link when one can be formed. Otherwise the row shows the address stored in
// m_link, so there is still something to recognise the link by, and the copy button is off.
QWidget *ShareLinkInspector::makeLinkRow(const std::optional<QUrl> &url, bool live)
{
    auto *panel = new RoundedPanel(8, [] { return ControlColors::content(); }, m_content);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    auto *text = new MiddleElidedLabel(panel);
    text->setObjectName(QStringLiteral("linkText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    text->setFont(mono);
    text->setFullText((url ? *url : m_link.url).toString(QUrl::FullyEncoded));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(text, 1);
    row->addSpacing(4);
    // Asks showsCopied() so that a rebuild shortly after a copy can bring the checkmark back on
    // the new button.
    m_copyButton = new SymbolButton(showsCopied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 12, 20, panel);
    m_copyButton->setObjectName(QStringLiteral("copyLinkButton"));
    m_copyButton->setAccessibleName(tr("Copy Link", "Share link inspector button"));
    m_copyButton->setToolTip(m_copyButton->accessibleName());
    // Lets the button be reached with Tab as well as by a click.
    m_copyButton->setFocusPolicy(Qt::StrongFocus);
    m_copyButton->setEnabled(live);
    connect(m_copyButton, &QAbstractButton::clicked, this, &ShareLinkInspector::copy);
    row->addWidget(m_copyButton);
    return panel;
}

// Collects the name and value pairs first and lays them out in one loop, so a row that is left out
// leaves no gap in the grid.
QWidget *ShareLinkInspector::makeFacts(bool active)
{
    auto *facts = new QWidget(m_content);
    facts->setObjectName(QStringLiteral("facts"));
    auto *grid = new QGridLayout(facts);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // The value column takes the spare width, which gives long file names room before they wrap.
    grid->setColumnStretch(1, 1);
    // Counts are written in the user's number format: 1234 becomes "1,234" in US English.
    const QLocale locale;
    QList<std::pair<QString, QString>> rows;
    rows.append({tr("File", "Share link inspector fact"),
                 ShareLinkService::displayName(m_link) + QStringLiteral(" · ") + platform::formattedByteCount(m_link.sizeBytes)});
    // A count of 0 or 1 gets no row, because it would add nothing to the file name above.
    if (m_link.fileCount >= 2)
        rows.append({tr("Items", "Share link inspector fact"), locale.toString(m_link.fileCount)});
    rows.append({tr("Created", "Share link inspector fact"), dateText(m_link.createdAt)});
    rows.append({tr("Downloads", "Share link inspector fact: how many times the link was downloaded (a count, not the Downloads folder)"),
                 locale.toString(m_link.downloadCount)});
    rows.append({tr("Encryption", "Share link inspector fact"),
                 m_link.encrypted ? tr("End-to-end", "Share link inspector: encryption") : tr("In transit and at rest", "Share link inspector: encryption")});
    // An active link shows its expiry date in the edit section instead, so the date is not given
    // twice.
    if (!active)
        rows.append({tr("Expires", "Share link inspector fact"), ShareLinkService::stateText(m_link)});
    int at = 0;
    for (const auto &[name, value] : rows) {
        QLabel *title = label(name, 12, facts, true);
        title->setObjectName(QStringLiteral("factLabel"));
        QLabel *shown = label(value, 12, facts);
        // The name part is the translated label, so looking a value up by object name depends on
        // the language in use.
        shown->setObjectName(QStringLiteral("fact:") + name);
        shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
        shown->setWordWrap(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setAccessibleName(name);
        grid->addWidget(title, at, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(shown, at, 1);
        ++at;
    }
    return facts;
}

// Called for active links alone. The controls change m_draft and nothing else; the service hears
// of it when Update runs save(). Each control is filled before its signal is connected, so
// building the section does not count as an edit.
QWidget *ShareLinkInspector::makeEditSection()
{
    auto *section = new RoundedPanel(10, [] { return ControlColors::content(); }, m_content);
    section->setObjectName(QStringLiteral("editSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    // The divider belongs above a row, so the first row goes without one. The control is adopted
    // by the row, which is why callers may create it without a parent.
    const auto addRow = [&](const QString &title, const QString &subtitle, QWidget *control, bool first) {
        if (!first) {
            auto *line = new Divider(Qt::Horizontal, section);
            line->setOpacity(0.4);
            column->addWidget(line);
        }
        auto *row = new QWidget(section);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(8);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(1);
        QLabel *name = label(title, 12, row);
        QFont medium = name->font();
        medium.setWeight(QFont::Medium);
        name->setFont(medium);
        titles->addWidget(name);
        if (!subtitle.isEmpty()) {
            QLabel *under = label(subtitle, 10, row, true);
            under->setObjectName(QStringLiteral("rowSubtitle"));
            titles->addWidget(under);
        }
        layout->addLayout(titles);
        layout->addStretch(1);
        control->setParent(row);
        layout->addWidget(control);
        column->addWidget(row);
    };

    // Stored as int because the segments work with QVariant values; the lambdas below turn them
    // back into ShareExpiry.
    QVariantList options;
    for (ShareExpiry expiry : kShareExpiries)
        options.append(int(expiry));
    auto *expiry = new CapsuleSegments(options, int(m_draft->expiry),
                                       [](const QVariant &value) { return shareExpiryTitle(ShareExpiry(value.toInt())); }, {}, true);
    expiry->setObjectName(QStringLiteral("expiryChoice"));
    expiry->setAccessibleName(tr("Expires", "Share link inspector: expiry choice"));
    connect(expiry, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
        m_draft->expiry = ShareExpiry(value.toInt());
        draftChanged();
    });
    // The subtitle is the date the link has now. Choosing another segment does not change it; the
    // date follows when a changed link arrives and the panel is rebuilt.
    addRow(tr("Expires", "Share link inspector: expiry row"), dateText(m_link.expiresAt), expiry, true);

    auto *password = new QWidget;
    auto *passwordRow = new QHBoxLayout(password);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    passwordRow->setSpacing(8);
    m_passwordField = new QLineEdit(password);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(tr("At least 6 characters", "Share link inspector: password field"));
    m_passwordField->setAccessibleName(tr("Password", "Share link inspector: password field"));
    m_passwordField->setFixedWidth(130);
    m_passwordField->setText(m_draft->password);
    m_passwordField->setVisible(m_draft->usesPassword);
    // textEdited reports typing but not setText(), so just the user's own changes reach the draft.
    connect(m_passwordField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_draft->password = text;
        draftChanged();
    });
    passwordRow->addWidget(m_passwordField);
    m_passwordSwitch = new SettingsToggle(password);
    m_passwordSwitch->setObjectName(QStringLiteral("passwordSwitch"));
    m_passwordSwitch->setAccessibleName(tr("Password", "Share link inspector: password switch"));
    m_passwordSwitch->setCheckable(true);
    m_passwordSwitch->setChecked(m_draft->usesPassword);
    // Switching off hides the field but leaves m_draft->password alone, so switching on again
    // brings the typed text back. The field is made visible before it gets the focus.
    connect(m_passwordSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        m_draft->usesPassword = on;
        m_passwordField->setVisible(on);
        if (on)
            m_passwordField->setFocus(Qt::OtherFocusReason);
        draftChanged();
    });
    passwordRow->addWidget(m_passwordSwitch);
    addRow(tr("Password", "Share link inspector: password row"), {}, password, false);

    auto *download = new SettingsToggle;
    download->setObjectName(QStringLiteral("downloadSwitch"));
    download->setAccessibleName(tr("Allow download", "Share link inspector: download switch"));
    download->setCheckable(true);
    download->setChecked(m_draft->allowDownload);
    connect(download, &QAbstractButton::toggled, this, [this](bool on) {
        m_draft->allowDownload = on;
        draftChanged();
    });
    addRow(tr("Allow download", "Share link inspector: download row"),
           tr("Off shows the preview only", "Share link inspector: download row subtitle"), download, false);
    return section;
}

// Open Page depends on live, Revoke on active, and Update is created just for an active link.
// Update's enabled state is left to draftChanged().
QWidget *ShareLinkInspector::makeButtons(bool live, bool active)
{
    auto *buttons = new QWidget(m_content);
    m_buttons = new QGridLayout(buttons);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setHorizontalSpacing(8);
    m_buttons->setVerticalSpacing(8);
    m_openButton = new PillButton(tr("Open Page", "Share link inspector button"), PillButton::Style::secondary, buttons);
    m_openButton->setObjectName(QStringLiteral("openPageButton"));
    m_openButton->setEnabled(live);
    // Reads m_link at the time of the click, so it opens the link the panel holds then.
    connect(m_openButton, &QAbstractButton::clicked, this, [this] { openPage(m_link); });
    m_revokeButton = new PillButton(tr("Revoke", "Share link inspector button"), PillButton::Style::destructive, buttons);
    m_revokeButton->setObjectName(QStringLiteral("revokeButton"));
    m_revokeButton->setEnabled(active);
    connect(m_revokeButton, &QAbstractButton::clicked, this, [this] {
        if (m_onRevoke)
            m_onRevoke();
    });
    // These two keep their enabled state until the next rebuild, so their opacity can be set once
    // here.
    for (PillButton *button : {m_openButton, m_revokeButton}) {
        auto *fade = new QGraphicsOpacityEffect(button);
        fade->setOpacity(button->isEnabled() ? 1 : 0.5);
        button->setGraphicsEffect(fade);
    }
    if (active) {
        m_updateButton = new PillButton(tr("Update", "Share link inspector button"), PillButton::Style::prominent, buttons);
        m_updateButton->setObjectName(QStringLiteral("updateButton"));
        // Installed without an opacity of its own; draftChanged() finds this effect on the button
        // and sets it.
        m_updateButton->setGraphicsEffect(new QGraphicsOpacityEffect(m_updateButton));
        connect(m_updateButton, &QAbstractButton::clicked, this, &ShareLinkInspector::save);
    }
    m_updateBelow = false;
    // The panel may not have its final width yet. resizeEvent() places the buttons again when the
    // width changes.
    placeButtons();
    return buttons;
}

// Puts the three buttons on one line, or Update on a second line when the panel is too narrow.
void ShareLinkInspector::placeButtons()
{
    // A resize may come before the first makeButtons(), when there is no grid to fill.
    if (!m_buttons)
        return;
    // Deletes the layout items but not the buttons, which stay children of their container and are
    // added again below.
    while (m_buttons->count() > 0)
        delete m_buttons->takeAt(0);
    // With buttons 90, 70 and 70 wide, the first two need 90 + 8 + 70 = 168, and all three need
    // 168 + 16 + 70 = 254. A panel 280 wide has 248 to spare, so Update goes below; at 290 it has
    // 258 and one line is enough.
    const int room = width() - 2 * kPadding;
    int needed = m_openButton->sizeHint().width() + 8 + m_revokeButton->sizeHint().width();
    // Two gaps are counted, as the empty column 2 lies between Revoke and Update and has spacing
    // on both sides.
    if (m_updateButton)
        needed += 8 + 8 + m_updateButton->sizeHint().width();
    m_updateBelow = m_updateButton && needed > room;
    m_buttons->addWidget(m_openButton, 0, 0);
    m_buttons->addWidget(m_revokeButton, 0, 1);
    // The stretching column pushes Update, in column 3, to the right edge and keeps the other two
    // together on the left.
    m_buttons->setColumnStretch(2, 1);
    if (m_updateButton) {
        // Spans the first three columns, including the stretching one, so that aligning right
        // brings it to the panel's edge.
        if (m_updateBelow)
            m_buttons->addWidget(m_updateButton, 1, 0, 1, 3, Qt::AlignRight);
        else
            m_buttons->addWidget(m_updateButton, 0, 3);
    }
}

// The choice between one and two lines depends on the width, so it is made again at each resize.
void ShareLinkInspector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

// Called after each edit, at the end of a rebuild and on both sides of a save. Opacity is set
// together with the enabled state, so the two cannot disagree.
void ShareLinkInspector::draftChanged()
{
    if (!m_updateButton)
        return;
    // m_saving is passed in because the draft itself does not know that a save is running.
    const bool enabled = m_draft->canUpdate(m_saving);
    m_updateButton->setEnabled(enabled);
    if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_updateButton->graphicsEffect()))
        fade->setOpacity(enabled ? 1 : 0.5);
}

// Copies the link and shows a checkmark in place of the copy symbol for kCopiedMilliseconds.
void ShareLinkInspector::copy()
{
    ShareLinkService::copyLink(m_link);
    ++m_copies;
    if (m_copyButton)
        m_copyButton->setSymbol(QStringLiteral("checkmark"));
    // Each copy has its own timer: the first to run out ends the checkmark.
    QTimer::singleShot(kCopiedMilliseconds, this, [this] {
        m_copies = 0;
        // The button is looked up when the timer fires, since a rebuild may have replaced it. With
        // the panel as context object, the timer does nothing once the panel is destroyed.
        if (m_copyButton)
            m_copyButton->setSymbol(QStringLiteral("doc.on.doc"));
    });
}

// Starts one update and returns at once; the rest happens in the coroutine when the service is
// done.
void ShareLinkInspector::save()
{
    // Repeats the test behind the button's enabled state, so a call by another route cannot start
    // a second save.
    if (!m_draft || !m_draft->canUpdate(m_saving))
        return;
    // Set before draftChanged(), which then turns Update off for as long as the save runs.
    m_saving = true;
    draftChanged();
    // Request and link are copied, because m_draft and m_link may be replaced while the service is
    // working.
    const UpdateShareRequest request = m_draft->request();
    const ShareSummary link = m_link;
    // Captures nothing on purpose of lifetime: parameters are kept in the coroutine's frame, while
    // captures would live in this lambda, which ends with save(). Panel and pane go in as
    // QPointers that turn null if the object is destroyed. The service is a bare pointer and has
    // to live through the update.
    auto run = [](QPointer<ShareLinkInspector> self, ShareLinkService *service, ShareSummary link, UpdateShareRequest request,
                  QPointer<BrowserState> pane) -> QCoro::Task<> {
        co_await service->update(link, request, pane);
        // The panel may have been closed during the wait, and none of its members may be touched
        // then.
        if (!self)
            co_return;
        self->m_saving = false;
        // A change of the password text alone leaves the link as it was: the draft keeps what
        // was typed, which is now what the key store holds.
        if (self->m_draft && self->m_link == link) {
            // Reached when the panel still shows the link that was saved. If the update brought a
            // changed link, rebuild() has already made a new draft from the key store. The entry
            // is read again here because the update may have changed it.
            const std::optional<ShareKeyStore::Entry> entry = ShareKeyStore::shared().entry(link.id);
            self->m_draft->setStoredPassword(entry && entry->password ? *entry->password : QString());
        }
        // Needed in both cases: a rebuild during the save ran its own draftChanged() with m_saving
        // still true, which left the new Update button off.
        self->draftChanged();
    };
    // The returned task is dropped. A QCoro task starts running at once and continues without its
    // handle, so save() does not wait for it.
    run(this, &m_service, link, request, m_pane);
}

} // namespace wf
