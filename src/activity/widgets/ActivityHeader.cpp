#include "activity/widgets/ActivityHeader.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityDateMenu.h"
#include "activity/widgets/ActivityFilterMenu.h"
#include "activity/widgets/ActivityTextLabel.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/RoundedFill.h"
#include "views/SymbolPixmap.h"
#include "window/ActivityPageModel.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// The middle-elided folder name of the title, with room given up before the count's.
class ElidedTitle : public QLabel
{
public:
    ElidedTitle(const QString &text, QWidget *parent)
        : QLabel(parent)
        , m_text(text)
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setText(text);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text) + 2, QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
    }

private:
    QString m_text;
};

} // namespace

ActivityHeader::ActivityHeader(ActivityPageModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("activityHeader"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    rebuild();
    for (auto signal : {&ActivityPageModel::chromeChanged, &ActivityPageModel::compactHeaderChanged, &ActivityPageModel::pageChanged,
                        &ActivityPageModel::historyStateChanged})
        connect(model, signal, this, &ActivityHeader::rebuild);
    if (BrowserState *pane = model->state())
        connect(pane, &BrowserState::currentURLChanged, this, &ActivityHeader::rebuild);
    connect(model, &ActivityPageModel::totalChanged, this, &ActivityHeader::showCounts);
    // The first read shows the count even when it is the 0 the page began with.
    connect(model, &ActivityPageModel::reloaded, this, &ActivityHeader::showCounts);
    connect(model, &ActivityPageModel::attentionChanged, this, &ActivityHeader::showCounts);
}

QWidget *ActivityHeader::infoLabel(const QString &text, QWidget *parent)
{
    // The faint rounded fill behind an information line.
    auto *line = new RoundedFill([] { return ControlColors::withOpacity(ControlColors::primary(), 0.045); }, 9, parent);
    line->setObjectName(QStringLiteral("activity.info"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    auto *symbol = new QLabel(line);
    symbol->setPixmap(symbolPixmap(QStringLiteral("info.circle"), 12, ControlColors::secondary(), line->devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignTop);
    QLabel *label = activityTextLabel(text, 12, QFont::Normal, ControlColors::secondary(), line);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

void ActivityHeader::rebuild()
{
    if (!m_model)
        return;
    delete m_content;
    m_count = nullptr;
    m_oneLine = m_model->usesOneLineHeader();
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    const bool full = m_model->chrome() == PaneChrome::full;
    const int padding = full ? 24 : 16;
    const std::optional<QString> folder = m_model->folder();

    auto *stack = new QVBoxLayout(m_content);
    stack->setSpacing(0);
    if (m_oneLine) {
        stack->setContentsMargins(padding, 10, padding, 10);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(titleRow(17, m_content));
        row->addWidget(scopeControl(true, m_content));
        row->addStretch(1);
        row->addWidget(menus(true, m_content));
        stack->addLayout(row);
    } else {
        stack->setContentsMargins(0, 0, 0, 0);
        if (folder) {
            QWidget *bar = scopeBar(*folder, m_content);
            bar->setContentsMargins(padding, 12, padding, 0);
            stack->addWidget(bar);
        }
        QWidget *title = titleRow(full ? 22 : 17, m_content);
        title->setContentsMargins(padding, folder ? 4 : (full ? 18 : 10), padding, full ? 12 : 8);
        stack->addWidget(title);
        auto *controls = new QWidget(m_content);
        controls->setObjectName(QStringLiteral("activity.controls"));
        auto *row = new QHBoxLayout(controls);
        row->setContentsMargins(padding, 0, padding, full ? 14 : 10);
        row->setSpacing(10);
        row->addWidget(scopeControl(false, controls));
        row->addSpacing(8);
        row->addStretch(1);
        row->addWidget(menus(false, controls));
        stack->addWidget(controls);
    }
    if (m_model->isReadOnlyHistory()) {
        const QString text = m_model->historyState() == ActivityStore::State::newerVersion
                                 //: Activity page: the database is newer than this version
                                 ? tr("This history was saved by a newer version of Wrenfold. This version only reads it; "
                                      "what you do now is kept and added when that version opens it again.")
                                 //: Activity page: the person may not write the database file or its folder
                                 : tr("This history is read only: you may not change its file or the folder it’s in. "
                                      "Wrenfold shows what it holds; what you do now isn’t added to it.");
        QWidget *info = infoLabel(text, m_content);
        auto *margins = new QHBoxLayout;
        margins->setContentsMargins(padding, 0, padding, 8);
        margins->addWidget(info);
        stack->addLayout(margins);
    }
    showCounts();
}

QWidget *ActivityHeader::titleRow(int size, QWidget *parent)
{
    auto *title = new QWidget(parent);
    title->setObjectName(QStringLiteral("activity.title"));
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (const std::optional<QString> folder = m_model->folder()) {
        auto *icon = new QLabel(title);
        icon->setObjectName(QStringLiteral("activity.folderIcon"));
        icon->setPixmap(cellIconPixmap(ThemeService::tintedFolderIcon(), size + 4, title->devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto *name = new ElidedTitle(activityDisplayName(*folder), title);
        name->setObjectName(QStringLiteral("activity.folderName"));
        name->setFont(controlFont(size, QFont::Bold));
        name->setToolTip(*folder);
        row->addWidget(name, 0, Qt::AlignVCenter);
        row->setSpacing(8);
    } else {
        QLabel *name = activityTextLabel(tr("Activity"), size, QFont::Bold, ControlColors::primary(), title);
        name->setObjectName(QStringLiteral("activity.pageTitle"));
        row->addWidget(name, 0, Qt::AlignBaseline);
    }
    m_count = activityTextLabel(QString(), 12, QFont::Normal, ControlColors::secondary(), title);
    m_count->setObjectName(QStringLiteral("activity.count"));
    row->addWidget(m_count, 0, m_model->folder() ? Qt::AlignVCenter : Qt::AlignBaseline);
    row->addStretch(1);
    return title;
}

QWidget *ActivityHeader::scopeBar(const QString &path, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("activity.scopeBar"));
    auto *row = new QHBoxLayout(bar);
    row->setSpacing(4);
    auto *all = new QPushButton(tr("All Activity"), bar);
    all->setObjectName(QStringLiteral("activity.allActivity"));
    all->setFlat(true);
    all->setCursor(Qt::PointingHandCursor);
    all->setFont(controlFont(12));
    all->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }").arg(ControlColors::accent().name()));
    const QPointer<ActivityPageModel> model = m_model;
    connect(all, &QPushButton::clicked, this, [model] {
        if (model && model->state())
            model->state()->navigate(ActivityLog::activityURL(), true, false);
    });
    row->addWidget(all);
    auto *chevron = new QLabel(bar);
    chevron->setObjectName(QStringLiteral("activity.scopeChevron"));
    chevron->setPixmap(symbolPixmap(QStringLiteral("chevron.right"), 9, ControlColors::tertiary(), bar->devicePixelRatioF()));
    row->addWidget(chevron);
    QLabel *parentName = activityTextLabel(activityDisplayName(platform::deletingLastPathComponent(path)), 12, QFont::Normal, ControlColors::secondary(), bar);
    parentName->setObjectName(QStringLiteral("activity.parentName"));
    row->addWidget(parentName);
    row->addStretch(1);
    return bar;
}

QWidget *ActivityHeader::scopeControl(bool compact, QWidget *parent)
{
    const QPointer<ActivityPageModel> model = m_model;
    if (m_model->folder()) {
        auto *inside = new QCheckBox(tr("Include items inside"), parent);
        inside->setObjectName(QStringLiteral("activity.includeInside"));
        inside->setFont(controlFont(12));
        inside->setChecked(m_model->includeInside());
        connect(inside, &QCheckBox::toggled, this, [model](bool on) {
            if (model)
                model->setIncludeInside(on);
        });
        connect(m_model, &ActivityPageModel::includeInsideChanged, inside, [inside, model] {
            if (model)
                inside->setChecked(model->includeInside());
        });
        return inside;
    }
    const QVariantList options{int(ActivityPageModel::Page::all), int(ActivityPageModel::Page::attention)};
    auto *views = new CapsuleSegments(
        options, int(m_model->page()),
        [](const QVariant &value) { return ActivityPageModel::Page(value.toInt()) == ActivityPageModel::Page::all ? tr("All") : tr("Needs Attention"); },
        [model](const QVariant &value) -> std::optional<int> {
            if (!model || ActivityPageModel::Page(value.toInt()) == ActivityPageModel::Page::all)
                return std::nullopt;
            return int(model->attention());
        },
        compact, false, parent);
    views->setObjectName(QStringLiteral("activity.views"));
    connect(views, &CapsuleSegments::selectionChanged, this, [model](const QVariant &value) {
        if (model)
            model->setPage(ActivityPageModel::Page(value.toInt()));
    });
    return views;
}

QWidget *ActivityHeader::menus(bool flat, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(flat ? 4 : 8);
    row->addWidget(new ActivityFilterMenu(m_model->state(), flat, box));
    row->addWidget(new ActivityDateMenu(m_model, flat, box));
    return box;
}

void ActivityHeader::showCounts()
{
    if (!m_model)
        return;
    if (m_count)
        m_count->setText(m_model->countText());
    if (auto *views = findChild<CapsuleSegments *>(QStringLiteral("activity.views")))
        views->refresh();
}

} // namespace wf
