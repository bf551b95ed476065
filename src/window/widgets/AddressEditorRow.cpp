#include "window/widgets/AddressEditorRow.h"

#include "browser/BrowserState.h"
#include "browser/widgets/PaneStateStyle.h"
#include "model/locations/LocationNames.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/CommandChip.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

namespace wf {

namespace {

constexpr int kLeadingGlyph = 11;
constexpr int kFolderInset = 10;
constexpr int kChipInset = 5;
constexpr int kChipSpacing = 6;
constexpr QMargins kChipPadding{3, 3, 5, 3}; // left, top, right, bottom
constexpr double kChipCapsuleOpacity = 0.16;
constexpr qreal kFieldFont = 12;
constexpr int kCancelGlyph = 11;
constexpr int kCancelFrame = 16;
constexpr int kCancelInset = 8;
constexpr int kSpacing = 6;

/// The chip's capsule: the accent colour, faint, behind the chip.
class ChipCapsule : public QWidget
{
public:
    ChipCapsule(BreadcrumbModel *model, const NavbarCommand &command, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("breadcrumb.editor.chipCapsule"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kChipPadding);
        row->setSpacing(kChipSpacing);
        row->addWidget(new CommandChip(model, command, this), 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, ControlColors::withOpacity(ControlColors::accent(), kChipCapsuleOpacity));
    }
};

} // namespace

AddressEditorRow::AddressEditorRow(BreadcrumbModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("breadcrumb.editor"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, kCancelInset, 0);
    row->setSpacing(kSpacing);

    m_leading = new QWidget(this);
    m_leading->setObjectName(QStringLiteral("breadcrumb.editor.leading"));
    auto *leading = new QHBoxLayout(m_leading);
    leading->setContentsMargins(0, 0, 0, 0);
    leading->setSpacing(0);
    m_leading->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(m_leading, 0, Qt::AlignVCenter);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("breadcrumb.editor.field"));
    // A placeholder is no name: a screen reader would announce an unnamed text field.
    //: The address bar's text field as assistive technology names it
    m_field->setAccessibleName(tr("Address"));
    m_field->setFrame(false);
    m_field->setFont(controlFont(kFieldFont));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The bar's capsule is the field's background.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1, Qt::AlignVCenter);

    m_cancel = new SymbolButton(QStringLiteral("xmark.circle.fill"), kCancelGlyph, kCancelFrame, this,
                                [] { return paneState::tertiaryText(); });
    m_cancel->setObjectName(QStringLiteral("breadcrumb.editor.cancel"));
    // Escape does what it does; as a stop it would end editing by taking the field's focus.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    //: Address-bar editor: the button that leaves editing
    m_cancel->setAccessibleName(tr("Cancel"));
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);

    if (m_model) {
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (m_model)
                m_model->draftChanged(text, m_field->cursorPosition() == text.size());
        });
        // returnPressed comes for Return and keypad Enter alike.
        connect(m_field, &QLineEdit::returnPressed, this, [this] {
            if (m_model)
                m_model->submitDraft();
        });
        connect(m_cancel, &QAbstractButton::clicked, this, [this] {
            if (m_model)
                m_model->cancelEditing();
        });
        connect(m_model, &BreadcrumbModel::chippedCommandChanged, this, &AddressEditorRow::followChip);
        connect(m_model, &BreadcrumbModel::draftPathChanged, this, &AddressEditorRow::followDraft);
        connect(m_model, &BreadcrumbModel::completionChanged, this, &AddressEditorRow::followDraft);
        connect(m_model, &BreadcrumbModel::fieldFocusedChanged, this, &AddressEditorRow::followFocus);
        connect(m_model, &BreadcrumbModel::fieldFocusRequested, this, [this] {
            if (!m_field->hasFocus())
                m_field->setFocus(Qt::OtherFocusReason);
            m_field->selectAll();
        });
        if (BrowserState *pane = m_model->state())
            connect(pane, &BrowserState::currentURLChanged, this, &AddressEditorRow::followChip);
    }
    followChip();
    followDraft();
    followFocus();
    followTheme(this);
}

void AddressEditorRow::followChip()
{
    auto *leading = static_cast<QHBoxLayout *>(m_leading->layout());
    while (QLayoutItem *item = leading->takeAt(0)) {
        // The chip's own remove button may be what is being clicked: it goes once the click
        // has returned.
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const std::optional<NavbarCommand> chip = m_model ? m_model->chippedCommand() : std::nullopt;
    if (chip) {
        leading->setContentsMargins(kChipInset, 0, 0, 0);
        leading->addWidget(new ChipCapsule(m_model, *chip, m_leading), 0, Qt::AlignVCenter);
        // Where the command will run.
        const BrowserState *pane = m_model->state();
        m_field->setPlaceholderText(pane ? folderDisplayName(pane->currentURL()) : QString());
    } else {
        leading->setContentsMargins(kFolderInset, 0, 0, 0);
        // The leading folder symbol, in the secondary colour.
        auto *glyph = new SymbolGlyph(QStringLiteral("folder"), kLeadingGlyph, [] { return ControlColors::secondary(); }, m_leading);
        glyph->setObjectName(QStringLiteral("breadcrumb.editor.folder"));
        leading->addWidget(glyph, 0, Qt::AlignVCenter);
        //: Address-bar editor placeholder
        m_field->setPlaceholderText(tr("Enter a path"));
    }
}

void AddressEditorRow::followDraft()
{
    const QString draft = m_model ? m_model->draftPath() : QString();
    const QString completion = m_model ? m_model->completion() : QString();
    // Setting the same text again would move the cursor to the end while the person types.
    if (m_field->text() == draft + completion)
        return;
    m_field->setText(draft + completion);
    // The completion lies selected after the cursor: typing replaces it, Tab takes it.
    if (!completion.isEmpty())
        m_field->setSelection(int(draft.size()), int(completion.size()));
}

void AddressEditorRow::followFocus()
{
    if (m_model && m_model->fieldFocused() && !m_field->hasFocus()) {
        m_field->setFocus(Qt::OtherFocusReason);
        // A field given the keyboard holds its whole text selected, as a desktop field does:
        // typing replaces the location shown rather than adding to its end.
        m_field->selectAll();
    }
}

bool AddressEditorRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && m_model) {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_model->setFieldFocused(true);
            break;
        case QEvent::FocusOut:
            m_model->setFieldFocused(false);
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                m_model->cancelEditing();
                return true;
            }
            // Tab takes the completion, as in the desktop's file choosers, else it goes to the
            // offer under the field, else on to the next part of the window.
            if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
                if (m_model->acceptCompletion())
                    return true;
                if (m_tabTarget && m_tabTarget->isVisible()) {
                    m_tabTarget->setFocus(Qt::TabFocusReason);
                    return true;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wf
