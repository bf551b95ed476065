/*
 * Builds the fixed-width form for one draft of the shared ShareComposer and keeps it in step with
 * that draft. The constructor lays out header, options and buttons from the draft it is given,
 * then listens to draftChanged. What the user changes goes straight to the composer's setters, and
 * the signal brings the values back through follow(), so the controls are the one place where the
 * card holds settings. The id kept at construction ties the card to its draft: once the composer
 * has another draft or none, follow() switches Create Link off and leaves the rest as last shown.
 */
#include "share/widgets/ShareComposerCard.h"

#include "model/icons/FileIcons.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/ByteCountFormatter.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "ui/widgets/RoundedFill.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

// Used for both the fixed width and sizeHint(), which have to agree.
constexpr int kWidth = 360;
constexpr int kIconSide = 28;

// Starts from the label's own font, so the family stays the inherited one and just size and weight
// change. The palette is touched for secondary text alone.
QLabel *textLabel(const QString &text, qreal points, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        label->setPalette(palette);
    }
    return label;
}

// Reuses the effect of an earlier call, so the repeated calls from follow() just change its
// opacity. A widget without an effect, or with one of another type, gets a new one;
// setGraphicsEffect() makes the widget its owner and deletes the one it replaces.
void setFaded(QWidget *widget, bool faded)
{
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(fade);
    }
    fade->setOpacity(faded ? 0.5 : 1);
}

} // namespace

// The draft is read during construction and not kept, apart from its id. Later values come from
// the composer through follow().
ShareComposerCard::ShareComposerCard(const ShareComposer::Draft &draft, QWidget *parent)
    : GlassPanel(26, std::nullopt, parent)
    , m_draftID(draft.id)
{
    setObjectName(QStringLiteral("island.shareComposer"));
    setAccessibleName(tr("Send as Link", "Share composer card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(makeHeader(draft));
    column->addWidget(makeOptions(draft));
    column->addWidget(makeButtons());
    setFixedWidth(kWidth);
    // Taken from the opening state: a draft that arrives with its password on gets the cursor in
    // the field at the first show. A switch turned on later asks for focus itself.
    m_focusOnShow = draft.usesPassword;
    // Connected after the three make functions, because follow() uses the controls they create
    // without testing them for null.
    connect(&ShareComposer::shared(), &ShareComposer::draftChanged, this, &ShareComposerCard::follow);
    // This first call settles what the builders leave open: whether the password field is visible
    // and whether Create Link is enabled.
    follow();
}

// The height follows the layout's present contents; 160 is the fallback while there is no layout.
QSize ShareComposerCard::sizeHint() const
{
    return {kWidth, layout() ? layout()->sizeHint().height() : 160};
}

// A single item shows the last part of its path, so /tmp/report.pdf gives report.pdf. Other counts
// use the plural text, for example "3 items". The size test also protects constFirst(), which must
// not be called on an empty list.
QString ShareComposerCard::titleText(const ShareComposer::Draft &draft)
{
    if (draft.urls.size() == 1)
        return QFileInfo(draft.urls.constFirst().path()).fileName();
    return tr("%n items", "Share composer title for several items; plural-aware", int(draft.urls.size()));
}

// The encryption part is added unconditionally, so the result is never empty. Three files with a
// known size give the size, "sent as one zip" and "end-to-end encrypted", joined by dots; a single
// file with size 0 gives the last part alone.
QString ShareComposerCard::subtitleText(const ShareComposer::Draft &draft)
{
    QStringList parts;
    if (draft.sizeBytes >= 1)
        parts << platform::formattedByteCount(draft.sizeBytes);
    if (draft.urls.size() > 1)
        parts << tr("sent as one zip", "Share composer subtitle for several items");
    parts << tr("end-to-end encrypted", "Share composer subtitle");
    return parts.join(QStringLiteral(" · "));
}

QWidget *ShareComposerCard::makeHeader(const ShareComposer::Draft &draft)
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_icon = new QLabel(header);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(kIconSide, kIconSide);
    // The callback holds the label through a QPointer, since an icon may be delivered after the
    // card is gone. The pixmap is requested for the screen's pixel ratio: at ratio 2 the 28-point
    // label asks for 56 by 56 pixels and stays sharp.
    const auto showIcon = [label = QPointer<QLabel>(m_icon)](const IconImage &image) {
        if (label)
            label->setPixmap(image.toIcon().pixmap(QSize(kIconSide, kIconSide), label->devicePixelRatioF()));
    };
    // Several items travel as one zip, so they get the zip icon instead of the icon of whichever
    // file comes first.
    if (draft.urls.size() == 1)
        FileIcons::loadIcon(draft.urls.constFirst(), showIcon);
    else
        showIcon(FileIcons::icon(QStringLiteral("application/zip"), false));
    row->addWidget(m_icon);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new MiddleElidedLabel(header);
    m_title->setObjectName(QStringLiteral("title"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setFullText(titleText(draft));
    titles->addWidget(m_title);
    m_subtitle = textLabel(subtitleText(draft), 11, QFont::Normal, true, header);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(m_subtitle);
    // The titles take the spare width, which keeps the close button at the right edge.
    row->addLayout(titles, 1);
    row->addSpacing(8);

    m_close = new IslandCircleButton(QStringLiteral("xmark"), tr("Cancel", "Share composer close button"), ControlColors::systemRed(), header);
    m_close->setObjectName(QStringLiteral("closeButton"));
    connect(m_close, &QAbstractButton::clicked, this, [] { ShareComposer::shared().cancel(); });
    row->addWidget(m_close, 0, Qt::AlignTop);
    return header;
}

// Each control receives its draft value before its signal is connected, so filling in the form
// sends nothing back to the composer.
QWidget *ShareComposerCard::makeOptions(const ShareComposer::Draft &draft)
{
    auto *options = new RoundedFill([] { return ControlColors::withOpacity(ControlColors::primary(), 0.05); }, 12, this);
    options->setObjectName(QStringLiteral("options"));
    auto *column = new QVBoxLayout(options);
    column->setContentsMargins(12, 4, 12, 4);
    column->setSpacing(0);
    int rows = 0;
    // Puts a divider above each row but the first: the counter is 0 for Expires, so three rows get
    // two dividers. Controls may be created without a parent, because the row adopts them here.
    const auto addRow = [&](const QString &title, const QString &subtitle, QWidget *control) {
        if (rows++ > 0) {
            auto *divider = new Divider(Qt::Horizontal, options);
            divider->setOpacity(0.4);
            column->addWidget(divider);
        }
        auto *row = new QWidget(options);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(10);
        auto *labels = new QVBoxLayout;
        labels->setSpacing(1);
        labels->addWidget(textLabel(title, 12, QFont::Medium, false, row));
        if (!subtitle.isEmpty())
            labels->addWidget(textLabel(subtitle, 10.5, QFont::Normal, true, row));
        line->addLayout(labels);
        line->addStretch(1);
        line->addSpacing(10);
        control->setParent(row);
        line->addWidget(control);
        column->addWidget(row);
    };

    // The segments carry the enum as int inside a QVariant. The lambdas below cast it back, and
    // follow() has to compare with an int variant too.
    QVariantList expiries;
    for (ShareExpiry expiry : kShareExpiries)
        expiries.append(int(expiry));
    m_expiry = new CapsuleSegments(expiries, int(draft.expiry), [](const QVariant &value) { return shareExpiryTitle(ShareExpiry(value.toInt())); },
                                   {}, true);
    m_expiry->setObjectName(QStringLiteral("expiryChoice"));
    m_expiry->setAccessibleName(tr("Expires", "Share composer row"));
    connect(m_expiry, &CapsuleSegments::selectionChanged, this,
            [](const QVariant &value) { ShareComposer::shared().setExpiry(ShareExpiry(value.toInt())); });
    addRow(tr("Expires", "Share composer row"), {}, m_expiry);

    auto *password = new QWidget;
    auto *passwordRow = new QHBoxLayout(password);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    passwordRow->setSpacing(8);
    m_passwordField = new QLineEdit(password);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(tr("At least 6 characters", "Share password field placeholder"));
    m_passwordField->setAccessibleName(tr("Password", "Share composer row"));
    m_passwordField->setFixedWidth(140);
    m_passwordField->setText(draft.password);
    // textEdited fires for typing but not for setText(), so the text follow() writes does not come
    // back as an edit.
    connect(m_passwordField, &QLineEdit::textEdited, this, [](const QString &text) { ShareComposer::shared().setPassword(text); });
    connect(m_passwordField, &QLineEdit::returnPressed, this, [] { ShareComposer::shared().create(); });
    passwordRow->addWidget(m_passwordField);
    m_passwordSwitch = new SettingsToggle(password);
    m_passwordSwitch->setObjectName(QStringLiteral("passwordSwitch"));
    m_passwordSwitch->setAccessibleName(tr("Password", "Share composer row"));
    m_passwordSwitch->setCheckable(true);
    m_passwordSwitch->setChecked(draft.usesPassword);
    // The composer is told first, so that a draftChanged sent from there can make the field
    // visible before it is given focus.
    connect(m_passwordSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        ShareComposer::shared().setUsesPassword(on);
        if (on)
            m_passwordField->setFocus(Qt::OtherFocusReason);
    });
    passwordRow->addWidget(m_passwordSwitch);
    addRow(tr("Password", "Share composer row"), {}, password);

    m_downloadSwitch = new SettingsToggle;
    m_downloadSwitch->setObjectName(QStringLiteral("downloadSwitch"));
    m_downloadSwitch->setAccessibleName(tr("Allow download", "Share composer row"));
    m_downloadSwitch->setCheckable(true);
    m_downloadSwitch->setChecked(draft.allowDownload);
    connect(m_downloadSwitch, &QAbstractButton::toggled, this, [](bool on) { ShareComposer::shared().setAllowDownload(on); });
    addRow(tr("Allow download", "Share composer row"), tr("Off shows the preview only", "Share composer row subtitle"), m_downloadSwitch);
    return options;
}

QWidget *ShareComposerCard::makeButtons()
{
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    GlassPillButton::Options plain;
    plain.fills = true;
    plain.onGlass = true;
    m_cancel = new GlassPillButton(tr("Cancel", "Share composer button"), plain, buttons);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, [] { ShareComposer::shared().cancel(); });
    row->addWidget(m_cancel, 1);
    // Copied from the plain options, so both buttons share the fill and glass settings and differ
    // in prominence alone.
    GlassPillButton::Options prominent = plain;
    prominent.prominent = true;
    m_create = new GlassPillButton(tr("Create Link", "Share composer button: upload and make the link"), prominent, buttons);
    m_create->setObjectName(QStringLiteral("createButton"));
    connect(m_create, &QAbstractButton::clicked, this, [] { ShareComposer::shared().create(); });
    row->addWidget(m_create, 1);
    return buttons;
}

// Runs once at construction and then on each draftChanged, including those caused by this card's
// own controls.
void ShareComposerCard::follow()
{
    const ShareComposer &composer = ShareComposer::shared();
    const std::optional<ShareComposer::Draft> &draft = composer.draft();
    // False when there is no draft and also when a newer draft has taken its place. canCreate() is
    // asked just for this card's draft, so another draft being ready does not enable this button.
    const bool mine = draft && draft->id == m_draftID;
    const bool ready = mine && composer.canCreate();
    // Done before the early return, so a card whose draft is gone cannot be used to create a link.
    m_create->setEnabled(ready);
    setFaded(m_create, !ready);
    if (!mine)
        return;
    m_subtitle->setText(subtitleText(*draft));
    // The controls are written to just when they differ. An unneeded setText() would move the
    // cursor to the end while the user types in the middle of the password.
    if (m_expiry->selection() != QVariant(int(draft->expiry)))
        m_expiry->setSelection(int(draft->expiry));
    // A real change here emits toggled, which hands the composer the value its draft already has.
    if (m_passwordSwitch->isChecked() != draft->usesPassword)
        m_passwordSwitch->setChecked(draft->usesPassword);
    // Switched off, the field goes but keeps what was typed for a later switch on.
    m_passwordField->setVisible(draft->usesPassword);
    if (m_passwordField->text() != draft->password)
        m_passwordField->setText(draft->password);
    if (m_downloadSwitch->isChecked() != draft->allowDownload)
        m_downloadSwitch->setChecked(draft->allowDownload);
}

void ShareComposerCard::showEvent(QShowEvent *event)
{
    GlassPanel::showEvent(event);
    // Cleared at the first use, so showing the card again later does not pull focus back to the
    // password. It comes after the base class has handled the event, and follow() has already made
    // the field visible.
    if (m_focusOnShow) {
        m_focusOnShow = false;
        m_passwordField->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace wf
