#include "rules/widgets/RenamePatternField.h"

#include "rules/RuleDraft.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RulePopover.h"
#include "rules/widgets/RuleTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/FlowLayout.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace wf {

namespace {

using Piece = FolderRuleRenamePattern::Piece;
using DateSource = FolderRuleRenamePattern::DateSource;
using DateFormat = FolderRuleRenamePattern::DateFormat;
using CounterMode = FolderRuleRenamePattern::CounterMode;

const char *kIndex = "wfPieceIndex";

} // namespace

RenameCounterOption::RenameCounterOption(const QString &title, const QString &note, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_note(note)
{
    setText(title);
    setCheckable(true);
    setChecked(selected);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(note);
}

QSize RenameCounterOption::sizeHint() const
{
    const QFontMetrics title(rulePixelFont(font(), 12.5, QFont::Medium));
    const QFontMetrics note(rulePixelFont(font(), 11, QFont::Normal));
    const int width = 8 + 14 + 8 + std::max(title.horizontalAdvance(text()), note.horizontalAdvance(m_note)) + 8;
    return {width, 8 + title.height() + 2 + note.height() + 8};
}

void RenameCounterOption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ControlColors::accent();
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(back, isChecked() ? ControlColors::withOpacity(accent, 0.08)
                                       : ControlColors::withOpacity(ControlColors::primary(), 0.04));
    if (hasFocus()) {
        painter.setPen(QPen(accent, 2));
        painter.drawPath(back);
    }
    const QRectF mark(8, 9, 14, 14);
    painter.setPen(QPen(isChecked() ? accent : ControlColors::withOpacity(ControlColors::secondary(), 0.6), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(QRectF(mark.center().x() - 3.5, mark.center().y() - 3.5, 7, 7));
    }
    const QFont titleFont = rulePixelFont(font(), 12.5, isChecked() ? QFont::Medium : QFont::Normal);
    const QFont noteFont = rulePixelFont(font(), 11, QFont::Normal);
    const int x = 8 + 14 + 8;
    painter.setFont(titleFont);
    painter.setPen(ControlColors::primary());
    const int titleHeight = QFontMetrics(titleFont).height();
    painter.drawText(QRect(x, 8, width() - x - 8, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(noteFont);
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRect(x, 8 + titleHeight + 2, width() - x - 8, QFontMetrics(noteFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_note);
}

RenamePatternField::RenamePatternField(RuleBinding<Pattern> pattern, std::optional<FileItem> sample, QWidget *parent)
    : QWidget(parent)
    , m_pattern(std::move(pattern))
    , m_sample(std::move(sample))
    , m_now([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("renamePatternField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("renamePatternBox"));
    m_box->setAccessibleName(tr("New name", "Rename pattern field, for screen readers"));
    m_flow = new FlowLayout(m_box, 6, 6);
    m_flow->setContentsMargins(10, 7, 10, 7);
    column->addWidget(m_box);

    m_extension = ruleTextLabel(QString(), 12.5, QFont::Normal, [] { return ControlColors::tertiary(); }, m_box);
    m_extension->setObjectName(QStringLiteral("renamePatternExtension"));
    // As tall as a chip, so that it sits on the chips' middle line.
    m_extension->setMinimumHeight(24);
    m_extension->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_add = new RulePlusLabel(tr("Add to the name", "Rename pattern add chip, for screen readers"), m_box);
    m_add->setToolTip(m_add->accessibleName());
    new RuleChipMenu(190, [this] {
        const auto adder = [this](RuleDraft::AddedPiece kind, const QString &title, const QString &symbol, bool disabled) {
            RuleMenuItem item;
            item.title = title;
            item.symbol = symbol;
            item.disabled = disabled;
            item.action = [this, kind] {
                Pattern now = m_pattern.get();
                now.pieces.append(RuleDraft::newPiece(kind));
                write(now, true);
                if (kind == RuleDraft::AddedPiece::text) {
                    if (QWidget *field = pieceWidget(now.pieces.size() - 1))
                        field->setFocus(Qt::TabFocusReason);
                }
            };
            return RuleMenuEntry::item(item);
        };
        const char *comment = "Rename pattern add menu";
        return QList<RuleMenuEntry>{
            adder(RuleDraft::AddedPiece::date, tr("Date", comment), QStringLiteral("calendar"), false),
            adder(RuleDraft::AddedPiece::counter, tr("Number", comment), QStringLiteral("number"),
                  RuleDraft::hasCounter(m_pattern.get())),
            adder(RuleDraft::AddedPiece::originalName, tr("Original name", comment), QStringLiteral("textformat"), false),
            adder(RuleDraft::AddedPiece::text, tr("Text", comment), QStringLiteral("character.cursor.ibeam"), false),
        };
    }, m_add);

    m_sampleLine = new QWidget(this);
    m_sampleLine->setObjectName(QStringLiteral("renamePatternSample"));
    auto *line = new QHBoxLayout(m_sampleLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_sampleName = ruleSheetLabel(QString(), 11.5, QFont::Normal, true, m_sampleLine);
    auto *arrow = ruleSheetLabel(QStringLiteral("→"), 11.5, QFont::Bold, true, m_sampleLine);
    arrow->setAccessibleName(tr("becomes", "Rename pattern sample line, for screen readers"));
    m_sampleNew = ruleSheetLabel(QString(), 11.5, QFont::Medium, true, m_sampleLine);
    m_sampleNew->setObjectName(QStringLiteral("renamePatternNewName"));
    line->addWidget(m_sampleName);
    line->addWidget(arrow);
    line->addWidget(m_sampleNew);
    line->addStretch(1);
    column->addWidget(m_sampleLine);

    refresh();
}

void RenamePatternField::setSample(const std::optional<FileItem> &sample)
{
    if (sample == m_sample)
        return;
    m_sample = sample;
    updateSample();
}

QWidget *RenamePatternField::pieceWidget(qsizetype index) const
{
    return index >= 0 && index < m_pieces.size() ? m_pieces[index] : nullptr;
}

QString RenamePatternField::sampleNewName() const
{
    return m_sample ? m_sampleNew->text() : QString();
}

void RenamePatternField::write(const Pattern &pattern, bool redraw)
{
    if (m_pattern.set)
        m_pattern.set(pattern);
    if (redraw)
        refresh();
    else
        updateSample();
    Q_EMIT patternEdited();
}

void RenamePatternField::refresh()
{
    // A piece can be what asked for this redraw (Return in its field, its menu's action):
    // it goes once that call is over.
    const int focused = [this] {
        for (qsizetype at = 0; at < m_pieces.size(); ++at) {
            if (m_pieces[at]->hasFocus())
                return int(at);
        }
        return -1;
    }();
    for (QWidget *old : std::as_const(m_pieces)) {
        m_flow->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_pieces.clear();
    m_flow->removeWidget(m_extension);
    m_flow->removeWidget(m_add);
    const Pattern pattern = m_pattern.get();
    for (qsizetype at = 0; at < pattern.pieces.size(); ++at) {
        QWidget *piece = makePiece(at, pattern.pieces[at]);
        m_pieces.append(piece);
        m_flow->addWidget(piece);
        piece->show();
    }
    m_flow->addWidget(m_extension);
    m_flow->addWidget(m_add);
    // Tab walks the pieces as they read.
    QWidget *previous = nullptr;
    for (QWidget *piece : std::as_const(m_pieces)) {
        if (previous)
            setTabOrder(previous, piece);
        previous = piece;
    }
    if (previous)
        setTabOrder(previous, m_add);
    if (focused >= 0)
        (pieceWidget(focused) ? pieceWidget(focused) : static_cast<QWidget *>(m_add))->setFocus(Qt::OtherFocusReason);
    updateSample();
}

QWidget *RenamePatternField::makePiece(qsizetype index, const Piece &piece)
{
    QWidget *made = nullptr;
    switch (piece.type) {
    case Piece::Type::text: {
        auto *field = new QLineEdit(piece.text, m_box);
        field->setPlaceholderText(tr("text", "Rename pattern free text placeholder"));
        field->setFrame(false);
        field->setFont(rulePixelFont(field->font(), 12.5, QFont::Normal));
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        fitTextField(field);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            const qsizetype at = m_pieces.indexOf(field);
            if (at < 0)
                return;
            fitTextField(field);
            write(RuleDraft::replaced(m_pattern.get(), at, Piece::ofText(text)), false);
        });
        made = field;
        break;
    }
    case Piece::Type::date: {
        auto *chip = new RuleChipLabel({FolderRuleRenamePattern::title(piece.source), {}, {}, false, true, false}, m_box);
        new RuleChipMenu(230, [this, chip] {
            const qsizetype at = m_pieces.indexOf(chip);
            const Pattern now = m_pattern.get();
            if (at < 0 || at >= now.pieces.size())
                return QList<RuleMenuEntry>{};
            const Piece current = now.pieces[at];
            QList<RuleMenuEntry> entries;
            const char *group = "Rename date chip menu group";
            entries << RuleMenuEntry::header(tr("Format", group));
            const QDateTime moment = m_now();
            for (const DateFormat format : {DateFormat::iso, DateFormat::dayMonthYear, DateFormat::longDate,
                                            DateFormat::yearMonth, DateFormat::year}) {
                RuleMenuItem item;
                item.title = FolderRuleRenamePattern::string(format, moment);
                item.checked = current.format == format;
                item.action = [this, at, source = current.source, format] {
                    write(RuleDraft::replaced(m_pattern.get(), at, Piece::ofDate(source, format)), true);
                };
                entries << RuleMenuEntry::item(item);
            }
            entries << RuleMenuEntry::divider() << RuleMenuEntry::header(tr("Which date", group));
            for (const DateSource source : {DateSource::added, DateSource::created, DateSource::modified, DateSource::today}) {
                RuleMenuItem item;
                item.title = FolderRuleRenamePattern::title(source);
                item.checked = current.source == source;
                item.action = [this, at, source, format = current.format] {
                    write(RuleDraft::replaced(m_pattern.get(), at, Piece::ofDate(source, format)), true);
                };
                entries << RuleMenuEntry::item(item);
            }
            RuleMenuItem remove;
            remove.title = tr("Remove", "Rename pattern chip menu");
            remove.action = [this, at] { write(RuleDraft::removed(m_pattern.get(), at), true); };
            entries << RuleMenuEntry::divider() << RuleMenuEntry::item(remove);
            return entries;
        }, chip);
        made = chip;
        break;
    }
    case Piece::Type::counter: {
        auto *chip = new RuleChipLabel({tr("Number", "Rename pattern counter chip"), {}, {}, true, true, false}, m_box);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] { openCounter(m_pieces.indexOf(chip)); });
        made = chip;
        break;
    }
    case Piece::Type::originalName: {
        auto *chip = new RuleChipLabel({tr("Original name", "Rename pattern chip"), {}, {}, false, true, false}, m_box);
        new RuleChipMenu(180, [this, chip] {
            const qsizetype at = m_pieces.indexOf(chip);
            RuleMenuItem remove;
            remove.title = tr("Remove", "Rename pattern chip menu");
            remove.action = [this, at] { write(RuleDraft::removed(m_pattern.get(), at), true); };
            return QList<RuleMenuEntry>{RuleMenuEntry::item(remove)};
        }, chip);
        made = chip;
        break;
    }
    }
    made->setProperty(kIndex, int(index));
    made->setAccessibleName(RuleDraft::pieceName(piece));
    return made;
}

void RenamePatternField::fitTextField(QLineEdit *field)
{
    field->setMinimumWidth(RuleDraft::kTextPieceMinWidth);
    field->setMaximumWidth(RuleDraft::textPieceMaxWidth(field->text().size()));
    field->setFixedWidth(RuleDraft::textPieceMaxWidth(field->text().size()));
    m_flow->invalidate();
}

void RenamePatternField::openCounter(qsizetype index)
{
    auto *chip = qobject_cast<RuleChipBase *>(pieceWidget(index));
    const Pattern now = m_pattern.get();
    if (!chip || index >= now.pieces.size() || now.pieces[index].type != Piece::Type::counter)
        return;
    if (m_counterPopover)
        m_counterPopover->close();
    const Piece current = now.pieces[index];

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->addWidget(ruleSheetLabel(tr("Number", "Rename pattern counter chip"), 12, QFont::DemiBold, false, content));
    top->addStretch(1);
    m_digits = new CapsuleSegments({1, 2, 3}, int(std::clamp<qint64>(current.digits, 1, 3)), [](const QVariant &value) {
        return QStringLiteral("1").rightJustified(value.toInt(), u'0');
    }, {}, false, false, content);
    m_digits->setAccessibleName(tr("Digits", "Rename counter digits, for screen readers"));
    top->addWidget(m_digits);
    column->addLayout(top);

    // Each choice reads the piece afresh, so that the digits keep the mode and the mode the digits.
    const auto piece = [this, index] {
        const Pattern p = m_pattern.get();
        return index < p.pieces.size() ? p.pieces[index] : Piece::ofCounter(3, CounterMode::increment);
    };
    const auto update = [this, index, chip](const Piece &written) {
        write(RuleDraft::replaced(m_pattern.get(), index, written), false);
        chip->setAccessibleName(RuleDraft::pieceName(written));
        for (RenameCounterOption *option : std::as_const(m_modes))
            option->setChecked(option->property("wfMode").toInt() == int(written.mode));
        for (RenameCounterOption *option : std::as_const(m_modes))
            option->update();
    };
    connect(m_digits, &CapsuleSegments::selectionChanged, this, [piece, update](const QVariant &value) {
        update(Piece::ofCounter(value.toInt(), piece().mode));
    });
    m_modes.clear();
    const auto option = [&](CounterMode mode, const QString &title, const QString &note) {
        auto *made = new RenameCounterOption(title, note, current.mode == mode, content);
        made->setProperty("wfMode", int(mode));
        connect(made, &QAbstractButton::clicked, this, [piece, update, mode] { update(Piece::ofCounter(piece().digits, mode)); });
        m_modes.append(made);
        column->addWidget(made);
    };
    option(CounterMode::increment, tr("Always add one", "Rename counter mode"),
           tr("001, 002, 003… even if you delete one", "Rename counter mode note"));
    option(CounterMode::lowestFree, tr("Use the lowest free number", "Rename counter mode"),
           tr("If 001 and 003 exist, the next is 002", "Rename counter mode note"));
    column->addWidget(ruleSheetLabel(tr("Each folder keeps its own count.", "Rename counter footnote"), 11, QFont::Normal, true, content));

    m_counterPopover = RulePopover::show(chip, RulePopover::onSurface(content, 290, 14), [this] {
        m_counterPopover = nullptr;
        m_modes.clear();
    }, m_digits);
}

void RenamePatternField::updateSample()
{
    const std::optional<FileItem> sample = m_sample;
    m_extension->setText(RuleDraft::extensionText(sample));
    m_extension->setVisible(!m_extension->text().isEmpty());
    m_sampleLine->setVisible(bool(sample));
    if (!sample)
        return;
    m_sampleName->setText(sample->name);
    m_sampleNew->setText(m_pattern.get().newName(*sample, 1, m_now()));
}

bool RenamePatternField::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier
            && field->text().isEmpty()) {
            const qsizetype at = m_pieces.indexOf(field);
            if (at >= 0) {
                write(RuleDraft::removed(m_pattern.get(), at), true);
                // The next piece, else the add chip, takes the keys.
                (pieceWidget(at) ? pieceWidget(at) : static_cast<QWidget *>(m_add))->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RenamePatternField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter.fillPath(path, ControlColors::withOpacity(ControlColors::primary(), 0.05));
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.45), 1));
    painter.drawPath(path);
}

} // namespace wf
