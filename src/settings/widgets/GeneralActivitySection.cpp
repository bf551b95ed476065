#include "settings/widgets/GeneralActivitySection.h"

#include "activity/ActivityLog.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "settings/widgets/SettingsRow.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

constexpr char kRetentionKey[] = "Wrenfold.settings.activityRetentionDays";

QString text(const char *source, const char *comment)
{
    return QCoreApplication::translate("GeneralSettings", source, comment);
}

/// Shows 365 as a year and anything else as 30 days, the way the log reads it.
void showStored(QComboBox *picker)
{
    const qint64 stored = platform::DefaultsStore::shared().intValue(QLatin1String(kRetentionKey)).value_or(30);
    picker->setCurrentIndex(picker->findData(stored == 365 ? 365 : 30));
}

} // namespace

SettingsRow *makeGeneralActivityRow(QWidget *parent)
{
    auto *trailing = new QWidget(parent);
    auto *line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);

    auto *picker = new QComboBox(trailing);
    picker->setObjectName(QStringLiteral("settings.activityRetention"));
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->addItem(text("for 30 Days", "Settings: keep the Activity history for 30 days"), 30);
    picker->addItem(text("for 1 Year", "Settings: keep the Activity history for a year"), 365);
    showStored(picker);
    // Only a pick writes: a stored 7 stays 7 until then, even when "for 30 Days" is picked
    // again over it.
    QObject::connect(picker, &QComboBox::activated, picker, [picker](int index) {
        platform::DefaultsStore::shared().setInt(QLatin1String(kRetentionKey), picker->itemData(index).toLongLong());
        ActivityLog::shared().retentionChanged();
    });
    QObject::connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, picker, [picker](const QString &key) {
        if (key == QLatin1String(kRetentionKey))
            showStored(picker);
    });

    PillButtonStyle compact;
    compact.compact = true;
    auto *clear = new PillStyleButton(text("Clear Activity…", "Settings: erase the Activity history"), compact, trailing);
    clear->setObjectName(QStringLiteral("settings.clearActivity"));
    QObject::connect(clear, &QPushButton::clicked, clear, [clear] {
        platform::Alert alert;
        alert.style = platform::Alert::Style::Warning;
        alert.title = text("Clear all activity?", "Settings: confirm erasing the Activity history");
        alert.message = text("Your files stay as they are. Only the record of what Wrenfold did goes.",
                             "Settings: what clearing the Activity history means");
        // Cancel is the default and answers Escape: clearing cannot be undone.
        alert.buttons = {text("Cancel", "Settings: keep the Activity history"),
                         text("Clear Activity", "Settings: confirm button, erase the Activity history")};
        alert.cancelButton = 0;
        alert.window = clear->window();
        platform::AlertService::shared().show(alert, clear, [](int button) {
            if (button == 1)
                ActivityLog::shared().clearHistory();
        });
    });
    line->addWidget(picker, 0, Qt::AlignVCenter);
    line->addWidget(clear, 0, Qt::AlignVCenter);

    auto *row = new SettingsRow(text("Keep activity", "Settings: the Activity history row"), std::nullopt, true, std::nullopt, trailing, parent);
    // The row names its trailing holder; the two controls say what they are.
    picker->setAccessibleName(row->title());
    clear->setAccessibleName(clear->text());
    return row;
}

} // namespace wf
