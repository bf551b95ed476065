#include "inspect/widgets/PropertiesWhereRow.h"

#include "model/MountTable.h"
#include "model/locations/LocationNames.h"

#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolButton.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

std::shared_ptr<platform::TimeSource> &testTime()
{
    static std::shared_ptr<platform::TimeSource> source;
    return source;
}

/// The location text, cut at the end to its width.
class EndElidedLabel final : public QLabel
{
public:
    explicit EndElidedLabel(const QString &text) : QLabel(text) { setMinimumWidth(20); }
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QWidget *makeValue(const QUrl &url, SymbolButton **copy)
{
    auto *value = new QWidget;
    auto *row = new QHBoxLayout(value);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *text = new EndElidedLabel(PropertiesWhereRow::locationText(url));
    text->setObjectName(QStringLiteral("propertiesWhereText"));
    text->setFont(controlFont(12));
    row->addWidget(text, 1);
    *copy = new SymbolButton(QStringLiteral("doc.on.doc"), 11, 18, value);
    row->addWidget(*copy);
    return value;
}

} // namespace

void PropertiesWhereRow::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    testTime() = std::move(source);
}

QString PropertiesWhereRow::locationText(const QUrl &url)
{
    return locationText(url, MountTable::shared().entries());
}

QString PropertiesWhereRow::locationText(const QUrl &url, const std::vector<MountEntry> &mounts)
{
    const QString path = platform::localPath(url).value_or(url.path());
    // A share's folder is named as the share, never as GVfs's "smb-share:server=…" folder.
    auto nameOf = [&](const QString &folder) {
        return platform::displayText(gvfsShareName(folder, mounts).value_or(platform::lastPathComponent(folder)));
    };
    const QString name = nameOf(path);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    // A share's own folder lies in GVfs's folder of shares, which is nobody's place: the share
    // is shown on its computer.
    const std::optional<QString> computer = gvfsShareComputer(path, mounts);
    const QString head = computer ? platform::displayText(*computer) : parent == u"/" ? QStringLiteral("/") : nameOf(parent);
    return name.isEmpty() ? head : head + QStringLiteral(" \u203A ") + name;
}

PropertiesWhereRow::PropertiesWhereRow(const QUrl &url, QWidget *parent)
    : PropertiesRow(tr("Where"), makeValue(url, &m_copy), parent)
    , m_path(platform::localPath(url).value_or(url.path()))
    , m_time(testTime() ? testTime() : platform::TimeSource::system())
{
    setObjectName(QStringLiteral("propertiesWhereRow"));
    valueWidget()->setToolTip(platform::displayText(m_path));
    m_copy->setToolTip(tr("Copy Path"));
    m_copy->setAccessibleName(tr("Copy Path"));
    m_copy->setObjectName(QStringLiteral("properties.copyWhere"));
    connect(m_copy, &QAbstractButton::clicked, this, &PropertiesWhereRow::copyPath);
}

PropertiesWhereRow::~PropertiesWhereRow() = default;

QString PropertiesWhereRow::shownText() const
{
    const auto *label = valueWidget()->findChild<QLabel *>(QStringLiteral("propertiesWhereText"));
    return label ? label->text() : QString();
}

void PropertiesWhereRow::copyPath()
{
    QGuiApplication::clipboard()->setText(platform::displayText(m_path));
    m_copied = true;
    m_copy->setSymbol(QStringLiteral("checkmark"));
    // Each press starts its own 1.5 s; the first to end clears the mark.
    auto timer = m_time->makeTimer();
    timer->start(std::chrono::milliseconds(1500), [this] {
        m_copied = false;
        m_copy->setSymbol(QStringLiteral("doc.on.doc"));
    });
    m_timers.push_back(std::move(timer));
}

} // namespace wf
