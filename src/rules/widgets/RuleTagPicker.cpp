#include "rules/widgets/RuleTagPicker.h"

#include "rules/FileProbe.h"
#include "rules/RuleConditionPicking.h"
#include "rules/widgets/RuleTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>

namespace wf {

namespace {

bool plainKey(const QKeyEvent *event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

std::function<QColor()> tagDot(const QString &name)
{
    return [name] {
        if (const std::optional<TagColor> color = ruleConditionPicking::colourOf(name))
            return ThemeService::tagColor(*color);
        return ControlColors::withOpacity(ControlColors::secondary(), 0.5);
    };
}

} // namespace

RuleTagPicker::RuleTagPicker(const QString &selected, QList<FileItem> folderItems, std::function<void(const QString &)> onPick,
                             QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_items(std::move(folderItems))
    , m_onPick(std::move(onPick))
{
    m_searchRow = new QWidget(this);
    auto *glass = new QLabel(m_searchRow);
    const auto drawGlass = [glass] {
        glass->setPixmap(symbolPixmap(QStringLiteral("magnifyingglass"), 11, ControlColors::secondary(), glass->devicePixelRatioF()));
    };
    drawGlass();
    followTheme(glass, drawGlass);
    m_field = new QLineEdit(m_searchRow);
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_field->setPlaceholderText(
        QCoreApplication::translate("RuleTagPicker", "Search or create a tag", "Rule tag picker placeholder"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->installEventFilter(this);
    auto *search = new QHBoxLayout(m_searchRow);
    search->setContentsMargins(8, 5, 8, 5);
    search->setSpacing(6);
    search->addWidget(glass);
    search->addWidget(m_field, 1);
    m_searchRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_list = new QWidget;
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(2);
    m_scroller = new QScrollArea(this);
    m_scroller->setWidget(m_list);
    m_scroller->setWidgetResizable(true);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setMaximumHeight(kListHeight);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(m_searchRow);
    stack->addWidget(m_scroller);
    stack->addStretch(1);

    connect(m_field, &QLineEdit::textChanged, this, [this] { rebuild(); });
    followTheme(this);
    rebuild();
    setFocusProxy(m_field);
}

void RuleTagPicker::setSelected(const QString &selected)
{
    m_selected = selected;
    for (RuleCheckRow *row : m_rows)
        row->setChecked(row->name().compare(selected, Qt::CaseInsensitive) == 0);
}

void RuleTagPicker::rebuild()
{
    for (RuleCheckRow *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const QString query = m_field->text();
    const QStringList shown = ruleConditionPicking::shownTags(m_items, query);
    const auto add = [this](const QString &name, const QString &text) {
        auto *row = new RuleCheckRow(name, text, name.compare(m_selected, Qt::CaseInsensitive) == 0, tagDot(name),
                                     RuleCheckRow::Look::tag, m_list);
        connect(row, &QAbstractButton::clicked, this, [this, name] { pick(name); });
        row->installEventFilter(this);
        m_column->addWidget(row);
        // Shown now, not on the next turn, so the keys can reach it at once.
        row->show();
        m_rows << row;
    };
    if (ruleConditionPicking::canCreate(shown, query)) {
        const QString name = query.trimmed();
        add(name, QCoreApplication::translate("RuleTagPicker", "Create “%1”", "Rule tag picker: make a new tag").arg(name));
    }
    for (const QString &name : shown)
        add(name, FileProbe::tagDisplayName(name));
    // The list is as tall as its rows, up to its limit, after which it scrolls.
    int height = 0;
    for (RuleCheckRow *row : std::as_const(m_rows))
        height += row->sizeHint().height();
    height += std::max<qsizetype>(0, m_rows.size() - 1) * m_column->spacing();
    m_scroller->setFixedHeight(std::min(height, int(kListHeight)));
}

void RuleTagPicker::pick(const QString &name)
{
    if (m_onPick)
        m_onPick(name);
}

bool RuleTagPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (!plainKey(key))
        return false;
    if (watched == m_field) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (const std::optional<QString> name = ruleConditionPicking::returnPick(
                    ruleConditionPicking::shownTags(m_items, m_field->text()), m_field->text()))
                pick(*name);
            return true;
        }
        if (key->key() == Qt::Key_Down && !m_rows.isEmpty()) {
            m_rows.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }
    const qsizetype at = m_rows.indexOf(qobject_cast<RuleCheckRow *>(watched));
    if (at < 0)
        return false;
    if (key->key() == Qt::Key_Down && at + 1 < m_rows.size()) {
        m_rows.at(at + 1)->setFocus(Qt::TabFocusReason);
        m_scroller->ensureWidgetVisible(m_rows.at(at + 1));
        return true;
    }
    if (key->key() == Qt::Key_Up) {
        if (at == 0)
            m_field->setFocus(Qt::TabFocusReason);
        else {
            m_rows.at(at - 1)->setFocus(Qt::TabFocusReason);
            m_scroller->ensureWidgetVisible(m_rows.at(at - 1));
        }
        return true;
    }
    return false;
}

void RuleTagPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing goes straight into the search.
    m_field->setFocus(Qt::PopupFocusReason);
}

void RuleTagPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.06));
    painter.drawRoundedRect(QRectF(m_searchRow->geometry()), 7, 7);
}

} // namespace wf
