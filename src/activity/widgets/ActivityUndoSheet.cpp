#include "activity/widgets/ActivityUndoSheet.h"

#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityTextLabel.h"

#include "activity/ActivityDayName.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityRowItem.h"
#include "activity/ActivityUndoNote.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QLocale>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

constexpr char kContext[] = "ActivityUndoSheet";

QColor textColor() { return ActivityColors::text(); }
QColor secondaryColor() { return ActivityColors::secondary(); }
QColor successColor() { return ActivityColors::success(); }
QColor warningColor() { return ActivityColors::warning(); }

/// A symbol drawn centred in a square, optionally on a rounded fill.
class SymbolBox : public QWidget
{
public:
    SymbolBox(QString symbol, int points, QColor color, int side, std::optional<QColor> fill, QWidget *parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_points(points), m_color(color), m_fill(fill)
    {
        setFixedSize(side, side);
    }
    void setSymbol(QString symbol, QColor color)
    {
        m_symbol = std::move(symbol);
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*m_fill);
            painter.drawRoundedRect(rect(), 11, 11);
        }
        const QPixmap pixmap = symbolPixmap(m_symbol, m_points, m_color, devicePixelRatioF());
        const QSizeF size = pixmap.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
    }

private:
    QString m_symbol;
    int m_points;
    QColor m_color;
    std::optional<QColor> m_fill;
};

/// The rounded panel behind the file summary: the text colour at 4.5 %.
class SummaryPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(textColor(), 0.045));
        painter.drawRoundedRect(rect(), 10, 10);
    }
};

/// A choice: its mark, a title over an explanation; a click anywhere on it chooses it.
class ChoiceRow : public QWidget
{
public:
    ChoiceRow(const QString &title, const QString &explanation, std::function<void()> chosen, QWidget *parent)
        : QWidget(parent), m_chosen(std::move(chosen))
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(activityAccessibleText(title));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_mark = new SymbolBox(QStringLiteral("circle"), 13, secondaryColor(), 16, std::nullopt, this);
        row->addWidget(m_mark, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setFont(controlFont(12, QFont::Medium));
        auto *explanationLabel = new QLabel(explanation, this);
        explanationLabel->setFont(controlFont(11));
        QPalette palette = explanationLabel->palette();
        palette.setColor(QPalette::WindowText, secondaryColor());
        explanationLabel->setPalette(palette);
        texts->addWidget(titleLabel);
        texts->addWidget(explanationLabel);
        row->addLayout(texts, 1);
    }
    void setSelected(bool selected)
    {
        m_mark->setSymbol(selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"),
                          selected ? ActivityColors::accent() : secondaryColor());
        setAccessibleDescription(activityAccessibleText(selected ? QStringLiteral("selected") : QString()));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_chosen();
    }

private:
    std::function<void()> m_chosen;
    SymbolBox *m_mark;
};

/// A line of the file summary: a symbol 14 px wide and the text, 8 px apart.
QWidget *summaryLine(const QString &symbol, const QColor &color, const QString &text, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolBox(symbol, 12, color, 14, std::nullopt, line), 0, Qt::AlignTop);
    auto *label = new QLabel(text, line);
    label->setFont(controlFont(12));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

} // namespace

QString ActivityUndoSheet::editedLine(const ActivityUndoCheck::Changed &changed, const QDateTime &now)
{
    const QLocale locale;
    const QString day = locale.toLower(activityDayName(changed.modified, now));
    const QString time = locale.toString(changed.modified.toLocalTime().time(), QLocale::ShortFormat);
    //: when a file was edited: the day, then the time
    const QString edited = QCoreApplication::translate(kContext, "edited %1 %2").arg(day, time);
    return activityDisplaySafe(platform::displayText(changed.item.name)) + QStringLiteral(" \u00B7 ") + edited;
}

ActivityUndoSheet::ActivityUndoSheet(ActivityPendingUndo pending, QWidget *parent)
    : QDialog(parent)
    , m_pending(std::move(pending))
{
    setObjectName(QStringLiteral("activity.undoSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kWidth);
    const ActivityUndoCheck &check = m_pending.check;
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(14);
    stack->setSizeConstraint(QLayout::SetFixedSize);

    // The action and what undoing it does.
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new SymbolBox(QStringLiteral("arrow.uturn.backward"), 19, m_pending.entry.tint(), 40,
                                    ControlColors::withOpacity(textColor(), 0.06), this),
                      0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    //: the title of the sheet that checks an Undo first
    auto *title = new QLabel(tr("Undo “%1”?").arg(m_pending.entry.summary()), this);
    title->setObjectName(QStringLiteral("activity.undoSheet.title"));
    title->setFont(controlFont(13, QFont::DemiBold));
    title->setWordWrap(true);
    title->setFixedWidth(kWidth - 40 - 40 - 14);
    texts->addWidget(title);
    ActivityRowFacts facts;
    facts.availability = ActivityAvailability::undoable;
    if (const std::optional<ActivityUndoNote> note = activityUndoNote(ActivityRowItem::entry(m_pending.entry), {facts})) {
        auto *explanation = new QLabel(note->text, this);
        explanation->setFont(controlFont(12));
        explanation->setWordWrap(true);
        explanation->setFixedWidth(kWidth - 40 - 40 - 14);
        QPalette palette = explanation->palette();
        palette.setColor(QPalette::WindowText, secondaryColor());
        explanation->setPalette(palette);
        texts->addWidget(explanation);
    }
    header->addLayout(texts, 1);
    stack->addLayout(header);

    // The files.
    auto *panel = new SummaryPanel(this);
    panel->setObjectName(QStringLiteral("activity.undoSheet.files"));
    panel->setFixedWidth(kWidth - 40);
    auto *lines = new QVBoxLayout(panel);
    lines->setContentsMargins(12, 12, 12, 12);
    lines->setSpacing(6);
    if (!check.safe.isEmpty())
        //: files safe to undo
        lines->addWidget(summaryLine(QStringLiteral("checkmark.circle.fill"), successColor(),
                                     platform::countedText(kContext, "%n files are unchanged and will be undone.",
                                                           "1 file is unchanged and will be undone.", check.safe.size()),
                                     panel));
    if (!check.changed.isEmpty()) {
        //: files changed since
        lines->addWidget(summaryLine(QStringLiteral("exclamationmark.triangle.fill"), warningColor(),
                                     platform::countedText(kContext, "%n files were edited after this action.",
                                                           "1 file was edited after this action.", check.changed.size()),
                                     panel));
        auto *edits = new QVBoxLayout;
        edits->setContentsMargins(22, 0, 0, 0);
        edits->setSpacing(2);
        const QDateTime now = QDateTime::currentDateTime();
        for (qsizetype i = 0; i < std::min<qsizetype>(check.changed.size(), kListedEdits); ++i) {
            auto *line = new ActivityElidedText(editedLine(check.changed.at(i), now), controlFont(12), secondaryColor(), Qt::ElideMiddle,
                                                panel);
            // Cut to the sheet's width: a long name never widens the sheet.
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            line->setObjectName(QStringLiteral("activity.undoSheet.edited"));
            edits->addWidget(line);
        }
        if (check.changed.size() > kListedEdits) {
            //: the files a list does not name; plural-aware
            const QString count = platform::countedText("ActivityFilesTable", "%n more", "1 more", check.changed.size() - kListedEdits);
            auto *more = new ActivityElidedText(count, controlFont(12), secondaryColor(), Qt::ElideMiddle, panel);
            more->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            more->setObjectName(QStringLiteral("activity.undoSheet.more"));
            edits->addWidget(more);
        }
        lines->addLayout(edits);
    }
    if (!check.missing.isEmpty())
        //: files that cannot be undone
        lines->addWidget(summaryLine(QStringLiteral("questionmark.folder"), secondaryColor(),
                                     platform::countedText(kContext, "%n files are no longer there and will be skipped.",
                                                           "1 file is no longer there and will be skipped.", check.missing.size()),
                                     panel));
    stack->addWidget(panel);

    // The choice about the edited files.
    if (!check.changed.isEmpty()) {
        auto *choices = new QVBoxLayout;
        choices->setSpacing(8);
        //: leave the edited files as they are
        auto *keep = new ChoiceRow(platform::countedText(kContext, "Keep the %n edited files", "Keep the edited file", check.changed.size()),
                                   //: what keeping the edited files means
                                   tr("Only the unchanged ones are undone."), [this] { setKeepsEdited(true); }, this);
        keep->setObjectName(QStringLiteral("activity.undoSheet.keep"));
        //: undo the edited files too
        auto *all = new ChoiceRow(tr("Undo all of them"),
                                  //: undoing edited copies sends them to the Trash, not away for good
                                  tr("Your edits stay recoverable from the Trash."), [this] { setKeepsEdited(false); }, this);
        all->setObjectName(QStringLiteral("activity.undoSheet.all"));
        choices->addWidget(keep);
        choices->addWidget(all);
        m_marks = {keep, all};
        stack->addLayout(choices);
    }

    // The buttons.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new PillStyleButton(tr("Cancel"), PillButtonStyle{}, this);
    cancel->setObjectName(QStringLiteral("activity.undoSheet.cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_confirm = new PillStyleButton(PillButtonStyle{.prominent = true}, this);
    m_confirm->setObjectName(QStringLiteral("activity.undoSheet.confirm"));
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &ActivityUndoSheet::confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    stack->addLayout(buttons);
    refresh();
}

ActivityUndoSheet::~ActivityUndoSheet()
{
    // Gone with its window before any answer: the waiting undo is cancelled, never left waiting.
    m_pending.answer(std::nullopt);
}

int ActivityUndoSheet::confirmCount() const
{
    return int(m_pending.check.safe.size() + (m_keepEdited ? 0 : m_pending.check.changed.size()));
}

void ActivityUndoSheet::setKeepsEdited(bool keep)
{
    m_keepEdited = keep;
    refresh();
}

void ActivityUndoSheet::refresh()
{
    //: the button
    m_confirm->setText(platform::countedText(kContext, "Undo %n Files", "Undo 1 File", confirmCount()));
    m_confirm->setEnabled(confirmCount() > 0);
    if (m_marks.size() == 2) {
        static_cast<ChoiceRow *>(m_marks.at(0))->setSelected(m_keepEdited);
        static_cast<ChoiceRow *>(m_marks.at(1))->setSelected(!m_keepEdited);
    }
}

void ActivityUndoSheet::confirm()
{
    if (confirmCount() < 1)
        return;
    QSet<QString> leave;
    if (m_keepEdited) {
        for (const ActivityUndoCheck::Changed &changed : std::as_const(m_pending.check.changed)) {
            if (changed.item.to)
                leave.insert(*changed.item.to);
        }
    }
    m_pending.answer(leave);
    accept();
}

void ActivityUndoSheet::done(int result)
{
    // Whatever closed it: a question no button answered is cancelled.
    m_pending.answer(std::nullopt);
    QDialog::done(result);
}

} // namespace wf
