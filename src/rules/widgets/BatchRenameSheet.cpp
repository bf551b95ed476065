#include "rules/widgets/BatchRenameSheet.h"
#include "rules/widgets/SheetReturnKey.h"

#include "activity/ActivityContext.h"
#include "browser/BrowserState.h"
#include "operations/FileOperations.h"
#include "platform/AlertService.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "platform/ReasonSentence.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "rules/widgets/BatchRenamePreviewList.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

using BatchRename::CaseStyle;
using BatchRename::Mode;
using BatchRename::Position;

constexpr int kSidePadding = 16;
constexpr int kHeaderPaddingY = 12;
constexpr int kLabelWidth = 70;
/// How many renamed items the failure alert names before it counts the rest.
constexpr qsizetype kNamedRenames = 8;

BatchRenameSheet::FolderReader &folderReader()
{
    static BatchRenameSheet::FolderReader reader;
    return reader;
}

template<typename Enum>
QVariantList optionsOf(std::initializer_list<Enum> values)
{
    QVariantList out;
    for (const Enum value : values)
        out.append(int(value));
    return out;
}

template<typename Enum>
CapsuleSegments *segmentsOf(std::initializer_list<Enum> values, Enum selected, QWidget *parent)
{
    return new CapsuleSegments(optionsOf(values), int(selected),
                               [](const QVariant &value) { return BatchRename::title(Enum(value.toInt())); }, {}, false, false,
                               parent);
}

/// The prominent and plain buttons of the footer, with a ring while they have the keyboard
/// focus and faded while disabled.
class FooterButton : public GlassPillButton
{
public:
    FooterButton(const QString &title, Options options, QWidget *parent)
        : GlassPillButton(title, options, parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange) {
            if (isEnabled()) {
                setGraphicsEffect(nullptr);
            } else {
                auto *faded = new QGraphicsOpacityEffect(this);
                faded->setOpacity(0.45);
                setGraphicsEffect(faded);
            }
        }
        GlassPillButton::changeEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        GlassPillButton::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ControlColors::accent(), 2));
            const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
            painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
        }
    }
};

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(controlFont(12));
    return label;
}

} // namespace

void BatchRenameSheet::setFolderReaderForTesting(FolderReader reader)
{
    folderReader() = std::move(reader);
}

BatchRenameSheet::BatchRenameSheet(const BatchRenameRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_request(request)
{
    setObjectName(QStringLiteral("batchRenameSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(kSize);

    QHash<QUrl, bool> folders;
    if (m_request.state) {
        for (const FileItem &item : m_request.state->items()) {
            folders.insert(item.url, item.isDirectory);
            const QString path = platform::localPath(item.url).value_or(platform::urlPath(item.url));
            m_listedNames[platform::deletingLastPathComponent(path)].append(item.name);
        }
    }
    m_items = BatchRenamePreview::items(m_request.urls, folders);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(new Divider(Qt::Horizontal, this));
    layout->addWidget(makeBody(), 1);
    layout->addWidget(new Divider(Qt::Horizontal, this));
    layout->addWidget(makeFooter());

    // Tab goes through the sheet top to bottom: the mode, its fields, the preview, the buttons.
    QList<QWidget *> order;
    for (CapsuleSegment *segment : m_mode->segments())
        order << segment;
    order << m_modeMenu << m_find << m_replace << m_addText;
    for (CapsuleSegment *segment : m_addPosition->segments())
        order << segment;
    order << m_baseName << m_start << m_digits;
    for (CapsuleSegment *segment : m_sequencePosition->segments())
        order << segment;
    for (CapsuleSegment *segment : m_caseStyle->segments())
        order << segment;
    order << m_list << m_cancel << m_rename;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    followTheme(this, [this] { restyle(); });
    restyle();
    showMode();
    recompute();
    readFolders();
}

BatchRenameSheet::~BatchRenameSheet() = default;

QWidget *BatchRenameSheet::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kSidePadding, kHeaderPaddingY, kSidePadding, kHeaderPaddingY);
    row->setSpacing(10);
    m_symbol = new QLabel(header);
    m_symbol->setFixedSize(18, 18);
    m_symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    const qsizetype count = m_request.urls.size();
    //: Batch rename sheet title; plural by the number of items
    // The count as the locale writes it, as the list below counts the same items.
    const QString title = count == 1 ? tr("Rename Item") : platform::withLocalCount(tr("Rename %n Items", nullptr, int(count)), count);
    setWindowTitle(title);
    m_title = new QLabel(title, header);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(controlFont(14, QFont::DemiBold));
    //: Batch rename sheet subtitle
    m_subtitle = new QLabel(tr("Apply a rule to every selected name."), header);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(controlFont(11));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles);
    row->addStretch(1);
    return header;
}

QWidget *BatchRenameSheet::makeBody()
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kSidePadding, kSidePadding, kSidePadding, kSidePadding);
    column->setSpacing(16);

    m_modeHolder = new QWidget(body);
    auto *modeRow = new QHBoxLayout(m_modeHolder);
    modeRow->setContentsMargins(0, 0, 0, 0);
    m_mode = segmentsOf({Mode::replace, Mode::add, Mode::sequence, Mode::caseStyle}, m_options.mode, m_modeHolder);
    m_mode->setObjectName(QStringLiteral("batchRename.mode"));
    m_modeMenu = new QComboBox(m_modeHolder);
    m_modeMenu->setObjectName(QStringLiteral("batchRename.modeMenu"));
    for (const Mode mode : {Mode::replace, Mode::add, Mode::sequence, Mode::caseStyle})
        m_modeMenu->addItem(BatchRename::title(mode), int(mode));
    //: Batch rename: what a screen reader calls the pop-up menu that picks the rule
    m_modeMenu->setAccessibleName(tr("Rule"));
    m_modeMenu->hide();
    modeRow->addWidget(m_mode);
    modeRow->addWidget(m_modeMenu);
    modeRow->addStretch(1);
    column->addWidget(m_modeHolder);
    const auto pickMode = [this](Mode mode) {
        BatchRename::Options options = m_options;
        options.mode = mode;
        setOptions(options);
    };
    connect(m_mode, &CapsuleSegments::selectionChanged, this, [pickMode](const QVariant &value) { pickMode(Mode(value.toInt())); });
    connect(m_modeMenu, &QComboBox::activated, this, [this, pickMode](int index) { pickMode(Mode(m_modeMenu->itemData(index).toInt())); });

    // One field row: its label (the field's buddy, so that a screen reader names the field by
    // it) and the field.
    const auto fieldRow = [this](QWidget *page, QVBoxLayout *rows, const QString &label, const QString &placeholder,
                                 const char *name) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        QLabel *title = secondaryLabel(label, page);
        title->setFixedWidth(kLabelWidth);
        m_secondaryLabels << title;
        auto *field = new QLineEdit(page);
        field->setObjectName(QString::fromLatin1(name));
        field->setPlaceholderText(placeholder);
        field->setClearButtonEnabled(false);
        title->setBuddy(field);
        line->addWidget(title);
        line->addWidget(field, 1);
        rows->addLayout(line);
        return field;
    };
    const auto positionRow = [this](QWidget *page, QVBoxLayout *rows, Position selected, const char *name) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        //: Batch rename: the label of where added text or a number goes
        QLabel *title = secondaryLabel(tr("Position"), page);
        title->setFixedWidth(kLabelWidth);
        m_secondaryLabels << title;
        CapsuleSegments *segments = segmentsOf({Position::prefix, Position::suffix}, selected, page);
        segments->setObjectName(QString::fromLatin1(name));
        line->addWidget(title);
        line->addWidget(segments);
        line->addStretch(1);
        rows->addLayout(line);
        return segments;
    };
    const auto page = [body, column]() {
        auto *widget = new QWidget(body);
        auto *rows = new QVBoxLayout(widget);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        column->addWidget(widget);
        return std::pair{widget, rows};
    };
    const auto edit = [this](QLineEdit *field, QString BatchRename::Options::*member) {
        connect(field, &QLineEdit::textEdited, this, [this, member](const QString &text) {
            BatchRename::Options options = m_options;
            options.*member = text;
            setOptions(options);
        });
    };

    {
        auto [widget, rows] = page();
        m_replaceFields = widget;
        //: Batch rename field label and placeholder
        m_find = fieldRow(widget, rows, tr("Find"), tr("text to find"), "batchRename.find");
        //: Batch rename field label and placeholder
        m_replace = fieldRow(widget, rows, tr("Replace"), tr("replacement"), "batchRename.replace");
        edit(m_find, &BatchRename::Options::find);
        edit(m_replace, &BatchRename::Options::replaceWith);
    }
    {
        auto [widget, rows] = page();
        m_addFields = widget;
        //: Batch rename field label and placeholder
        m_addText = fieldRow(widget, rows, tr("Text"), tr("text to add"), "batchRename.addText");
        edit(m_addText, &BatchRename::Options::addText);
        m_addPosition = positionRow(widget, rows, m_options.addPosition, "batchRename.addPosition");
        connect(m_addPosition, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
            BatchRename::Options options = m_options;
            options.addPosition = Position(value.toInt());
            setOptions(options);
        });
    }
    {
        auto [widget, rows] = page();
        m_sequenceFields = widget;
        //: Batch rename field label and placeholder
        m_baseName = fieldRow(widget, rows, tr("Name"), tr("keep original if empty"), "batchRename.baseName");
        edit(m_baseName, &BatchRename::Options::baseName);

        auto *numbers = new QHBoxLayout;
        numbers->setSpacing(12);
        auto *startGroup = new QHBoxLayout;
        startGroup->setSpacing(6);
        //: Batch rename: the label of the first number
        QLabel *startLabel = secondaryLabel(tr("Start at"), widget);
        m_secondaryLabels << startLabel;
        m_start = new QLineEdit(QLocale().toString(m_options.startNumber), widget);
        m_start->setObjectName(QStringLiteral("batchRename.start"));
        m_start->setFixedWidth(50);
        m_start->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        startLabel->setBuddy(m_start);
        startGroup->addWidget(startLabel);
        startGroup->addWidget(m_start);
        connect(m_start, &QLineEdit::textEdited, this, [this](const QString &text) {
            // Text that does not read as a number keeps the last one.
            bool ok = false;
            const qint64 number = QLocale().toLongLong(text.trimmed(), &ok);
            if (!ok)
                return;
            BatchRename::Options options = m_options;
            options.startNumber = number;
            setOptions(options);
        });
        connect(m_start, &QLineEdit::editingFinished, this, [this] { m_start->setText(QLocale().toString(m_options.startNumber)); });

        auto *digitsGroup = new QHBoxLayout;
        digitsGroup->setSpacing(6);
        //: Batch rename: the label of the least number of digits
        QLabel *digitsLabel = secondaryLabel(tr("Digits"), widget);
        m_secondaryLabels << digitsLabel;
        m_digits = new QSpinBox(widget);
        m_digits->setObjectName(QStringLiteral("batchRename.digits"));
        m_digits->setRange(1, 6);
        m_digits->setSingleStep(1);
        m_digits->setValue(int(std::clamp<qint64>(m_options.padding, 1, 6)));
        QFont digitsFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        digitsFont.setPixelSize(12);
        m_digits->setFont(digitsFont);
        digitsLabel->setBuddy(m_digits);
        digitsGroup->addWidget(digitsLabel);
        digitsGroup->addWidget(m_digits);
        connect(m_digits, &QSpinBox::valueChanged, this, [this](int value) {
            BatchRename::Options options = m_options;
            options.padding = value;
            setOptions(options);
        });
        numbers->addLayout(startGroup);
        numbers->addLayout(digitsGroup);
        numbers->addStretch(1);
        rows->addLayout(numbers);

        m_sequencePosition = positionRow(widget, rows, m_options.sequencePosition, "batchRename.sequencePosition");
        connect(m_sequencePosition, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
            BatchRename::Options options = m_options;
            options.sequencePosition = Position(value.toInt());
            setOptions(options);
        });
    }
    {
        auto [widget, rows] = page();
        m_caseFields = widget;
        m_caseStyle = segmentsOf({CaseStyle::lower, CaseStyle::upper, CaseStyle::title, CaseStyle::capitalize}, m_options.caseStyle, widget);
        m_caseStyle->setObjectName(QStringLiteral("batchRename.caseStyle"));
        auto *line = new QHBoxLayout;
        line->addWidget(m_caseStyle);
        line->addStretch(1);
        rows->addLayout(line);
        connect(m_caseStyle, &CapsuleSegments::selectionChanged, this, [this](const QVariant &value) {
            BatchRename::Options options = m_options;
            options.caseStyle = CaseStyle(value.toInt());
            setOptions(options);
        });
    }

    auto *preview = new QVBoxLayout;
    preview->setSpacing(6);
    //: Batch rename: the caption above the list of old and new names
    m_caption = new QLabel(tr("PREVIEW"), body);
    m_caption->setTextFormat(Qt::PlainText);
    QFont caption = controlFont(10, QFont::DemiBold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_caption->setFont(caption);
    m_model = new BatchRenamePreviewModel(this);
    m_list = new BatchRenamePreviewView(body);
    m_list->setObjectName(QStringLiteral("batchRename.preview"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new BatchRenamePreviewDelegate(m_list));
    //: Batch rename: what a screen reader calls the list of old and new names
    m_list->setAccessibleName(tr("Preview"));
    m_caption->setBuddy(m_list);
    preview->addWidget(m_caption);
    preview->addWidget(m_list, 1);
    column->addLayout(preview, 1);
    return body;
}

QWidget *BatchRenameSheet::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(kSidePadding, kHeaderPaddingY, kSidePadding, kHeaderPaddingY);
    row->setSpacing(8);
    m_warningSymbol = new QLabel(footer);
    m_warningSymbol->setFixedSize(12, 12);
    m_footer = new QLabel(footer);
    m_footer->setObjectName(QStringLiteral("batchRename.footer"));
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setFont(controlFont(11));
    row->addWidget(m_warningSymbol);
    row->addWidget(m_footer, 1);
    //: Batch rename: closes the sheet without renaming
    m_cancel = new FooterButton(tr("Cancel"), {}, footer);
    m_cancel->setObjectName(QStringLiteral("batchRename.cancel"));
    //: Batch rename: renames every item as the preview shows
    m_rename = new FooterButton(tr("Rename"), {.prominent = true}, footer);
    m_rename->setObjectName(QStringLiteral("batchRename.rename"));
    row->addWidget(m_cancel);
    row->addWidget(m_rename);
    connect(m_cancel, &QAbstractButton::clicked, this, &BatchRenameSheet::reject);
    connect(m_rename, &QAbstractButton::clicked, this, &BatchRenameSheet::apply);
    return footer;
}

void BatchRenameSheet::restyle()
{
    const auto colored = [](QLabel *label, const QColor &color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    colored(m_title, ControlColors::primary());
    colored(m_subtitle, ControlColors::secondary());
    colored(m_caption, ControlColors::secondary());
    for (QLabel *label : std::as_const(m_secondaryLabels))
        colored(label, ControlColors::secondary());
    colored(m_footer, m_conflicts > 0 && !m_renaming ? ControlColors::error() : ControlColors::secondary());
    const double ratio = devicePixelRatioF();
    m_symbol->setPixmap(symbolPixmap(QStringLiteral("character.cursor.ibeam"), 16, ControlColors::accent(), ratio, true));
    m_warningSymbol->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), 11, ControlColors::error(), ratio));
}

void BatchRenameSheet::readFolders()
{
    const QString paneFolder = m_request.state ? platform::localPathOrEmpty(m_request.state->currentURL()) : QString();
    const QStringList folders = BatchRenamePreview::folders(m_items, paneFolder);
    FolderReader reader = folderReader();
    QFuture<BatchRenamePreview::Folders> reading = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folders, reader] {
        return reader ? reader(folders) : BatchRenamePreview::read(folders);
    });
    platform::whenFinished(reading, this, [this](const BatchRenamePreview::Folders &read) {
        m_folders = BatchRenamePreview::keyed(read, m_listedNames);
        m_reading = false;
        recompute();
    });
}

void BatchRenameSheet::setOptions(const BatchRename::Options &options)
{
    const bool modeChanged = options.mode != m_options.mode;
    m_options = options;
    // The controls show the options; a field the person types in already shows its text.
    const auto show = [](QLineEdit *field, const QString &text) {
        if (field->text() != text)
            field->setText(text);
    };
    show(m_find, m_options.find);
    show(m_replace, m_options.replaceWith);
    show(m_addText, m_options.addText);
    show(m_baseName, m_options.baseName);
    bool ok = false;
    if (QLocale().toLongLong(m_start->text().trimmed(), &ok) != m_options.startNumber || !ok)
        m_start->setText(QLocale().toString(m_options.startNumber));
    {
        const QSignalBlocker blocking(m_digits);
        m_digits->setValue(int(std::clamp<qint64>(m_options.padding, 1, 6)));
    }
    const auto select = [](CapsuleSegments *segments, int value) {
        if (segments->selection().toInt() != value) {
            const QSignalBlocker blocking(segments);
            segments->setSelection(value);
        }
    };
    select(m_mode, int(m_options.mode));
    select(m_addPosition, int(m_options.addPosition));
    select(m_sequencePosition, int(m_options.sequencePosition));
    select(m_caseStyle, int(m_options.caseStyle));
    m_modeMenu->setCurrentIndex(m_modeMenu->findData(int(m_options.mode)));
    if (modeChanged)
        showMode();
    recompute();
}

void BatchRenameSheet::showMode()
{
    m_replaceFields->setVisible(m_options.mode == Mode::replace);
    m_addFields->setVisible(m_options.mode == Mode::add);
    m_sequenceFields->setVisible(m_options.mode == Mode::sequence);
    m_caseFields->setVisible(m_options.mode == Mode::caseStyle);
}

void BatchRenameSheet::fitModeControl()
{
    // The segments give way to a pop-up menu when a long translation or a large font makes
    // them wider than the body.
    const int room = width() - 2 * kSidePadding;
    const bool fits = m_mode->sizeHint().width() <= room;
    if (m_mode->isHidden() != fits)
        return;
    const bool hadFocus = m_mode->isAncestorOf(focusWidget()) || m_modeMenu->hasFocus();
    m_mode->setVisible(fits);
    m_modeMenu->setVisible(!fits);
    if (hadFocus)
        (fits ? static_cast<QWidget *>(m_mode->segments().value(0)) : m_modeMenu)->setFocus();
}

void BatchRenameSheet::recompute()
{
    m_rows = BatchRenamePreview::rows(m_items, m_options, m_folders);
    m_conflicts = BatchRenamePreview::conflictCount(m_rows);
    m_changed = BatchRenamePreview::changedCount(m_rows);
    m_model->setRows(m_rows);
    refreshFooter();
}

bool BatchRenameSheet::canRename() const
{
    return m_conflicts == 0 && m_changed > 0 && !m_reading && !m_renaming;
}

void BatchRenameSheet::refreshFooter()
{
    QString text;
    bool warns = false;
    if (m_renaming) {
        //: Batch rename footer while the renames run
        text = tr("Renaming…");
    } else if (m_conflicts > 0) {
        //: Batch rename warning: how many new names collide; plural by the count
        text = tr("%n name conflicts", nullptr, int(m_conflicts));
        warns = true;
    } else if (m_reading) {
        //: Batch rename footer while the names already in the items' folders are read
        text = tr("Checking the names in the folder…");
    }
    m_footer->setText(text);
    m_warningSymbol->setVisible(warns);
    m_rename->setEnabled(canRename());
    m_cancel->setEnabled(!m_renaming);
    // A screen reader on the disabled button hears why it is disabled.
    m_rename->setAccessibleDescription(m_rename->isEnabled() ? QString() : text);
    restyle();
}

void BatchRenameSheet::setRenaming(bool renaming)
{
    m_renaming = renaming;
    refreshFooter();
}

void BatchRenameSheet::keyPressEvent(QKeyEvent *event)
{
    switch (sheetReturn(this, event)) {
    case SheetReturn::other: break;
    case SheetReturn::pressedFocused: event->accept(); return;
    case SheetReturn::forDefault:
        // The Rename button is the default one, and does nothing while it is disabled.
        apply();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BatchRenameSheet::reject()
{
    // A batch on its way ends the sheet itself, after its question.
    if (m_renaming)
        return;
    QDialog::reject();
}

void BatchRenameSheet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitModeControl();
}

void BatchRenameSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitModeControl();
    if (m_find->isVisible())
        m_find->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> runBatchRename(QPointer<BatchRenameSheet> sheet);

void BatchRenameSheet::apply()
{
    if (!canRename())
        return;
    runBatchRename(this);
}

namespace {

/// Asks what to do about a batch that stopped at `failed`; true for Revert. With nothing
/// renamed before it only tells, with OK.
QCoro::Task<bool> askToRevert(QPointer<QWidget> sheet, QUrl failed, QString message, QList<FileOperations::AppliedRename> renamed)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.window = sheet.data();
    //: Batch rename failure alert title; argument is the file name
    alert.title = BatchRenameSheet::tr("Couldn’t rename “%1”").arg(platform::displayText(platform::urlFileName(failed)));
    if (renamed.isEmpty()) {
        alert.message = message;
        //: Dismiss the batch rename failure alert
        alert.buttons = {BatchRenameSheet::tr("OK")};
        alert.cancelButton = 0;
        QFuture<int> asked = platform::AlertService::shared().ask(alert);
        co_await asked;
        co_return false;
    }
    //: Batch rename failure body when some items were already renamed
    alert.message = BatchRenameSheet::tr("%1\n\n%n items were renamed before this one. Revert them, or keep the ones that already succeeded?",
                                         nullptr, int(renamed.size()))
                        .arg(message);
    // Which ones, so that the person knows what already has its new name; an item left at a
    // temporary name shows that name.
    QStringList lines;
    for (qsizetype i = 0; i < renamed.size() && i < kNamedRenames; ++i) {
        //: Batch rename failure alert: one item renamed before the failure, old name → new name
        lines << BatchRenameSheet::tr("%1 → %2").arg(platform::displayText(platform::urlFileName(renamed.at(i).original)),
                                                     platform::displayText(platform::urlFileName(renamed.at(i).renamed)));
    }
    if (renamed.size() > kNamedRenames)
        //: Batch rename failure alert: how many more items were renamed than the lines name
        lines << BatchRenameSheet::tr("and %n more", nullptr, int(renamed.size() - kNamedRenames));
    alert.message += QStringLiteral("\n\n") + lines.join(u'\n');
    //: Button to undo the partial batch rename
    const QString revert = BatchRenameSheet::tr("Revert");
    //: Button to keep the items renamed before the failure
    const QString keep = BatchRenameSheet::tr("Keep Renamed");
    alert.buttons = {revert, keep};
    alert.cancelButton = 1;
    QFuture<int> asked = platform::AlertService::shared().ask(alert);
    co_return co_await asked == 0;
}

} // namespace

QCoro::Task<> runBatchRename(QPointer<BatchRenameSheet> sheet)
{
    // What the batch needs of the moment it starts, taken before the first wait.
    QPointer<BrowserState> pane = sheet->m_request.state;
    QPointer<platform::UndoManager> undoManager = pane ? pane->keyWindowUndoManager() : nullptr;
    const ActivityContext context = ActivityContext::current();
    QList<FileOperations::RenamePlan> plans;
    plans.reserve(sheet->m_items.size());
    for (qsizetype i = 0; i < sheet->m_items.size(); ++i)
        plans.append({sheet->m_items.at(i).url, sheet->m_rows.at(i).newName});
    sheet->setRenaming(true);

    QCoro::Task<FileOperations::BatchRenameOutcome> applying =
        ActivityContext::startedIn(context, [&plans] { return FileOperations::applyRenames(plans); });
    const FileOperations::BatchRenameOutcome outcome = co_await std::move(applying);

    bool keeps = true;
    if (outcome.failure) {
        // A sheet closed meanwhile (its window went) asks nothing: what was renamed stays, as
        // Keep Renamed leaves it.
        if (sheet) {
            QCoro::Task<bool> asking = askToRevert(sheet.data(), outcome.failure->first,
                                                   platform::reasonSentence(outcome.failure->second.description), outcome.applied);
            keeps = !co_await std::move(asking);
        }
        if (!keeps) {
            const ActivityContext::Scope scope(context);
            QCoro::Task<> reverting = FileOperations::revertRenames(outcome.applied);
            co_await std::move(reverting);
        }
    }
    if (keeps) {
        const ActivityContext::Scope scope(context);
        FileOperations::registerRenameUndo(outcome.applied, undoManager.data());
    }
    if (pane)
        pane->reload();
    if (!sheet)
        co_return;
    sheet->setRenaming(false);
    sheet->accept();
}

} // namespace wf
