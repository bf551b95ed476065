#include "settings/widgets/LanguagePicker.h"

#include "app/Relaunch.h"
#include "settings/Language.h"

#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

std::function<void()> g_relaunch;

/// A flag emoji drawn as the item's icon, so that the item's text, and what assistive tools
/// read, is the endonym alone.
QIcon flagIcon(const QString &flag, const QFont &base)
{
    const int side = 16;
    const qreal ratio = 2;
    QPixmap pixmap(int(side * ratio), int(side * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = base;
    font.setFamilies({QStringLiteral("Noto Color Emoji"), base.family()});
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, flag);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

LanguagePicker::LanguagePicker(QWidget *parent)
    : GeneralCapsule(parent)
{
    setObjectName(QStringLiteral("settings.displayLanguage"));
    // The translations that ship do not change while the app runs: the items are made once.
    QMenu *menu = popup();
    QAction *system = menu->addAction(tr("System default"));
    system->setCheckable(true);
    connect(system, &QAction::triggered, this, [this] { choose(std::nullopt); });
    menu->addSeparator();
    for (const AppLanguage &language : LanguageManager::shared().installedLanguages()) {
        QAction *item = menu->addAction(flagIcon(language.flag, font()), language.endonym);
        item->setData(language.code);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, code = language.code] { choose(code); });
    }
    refresh();
    connect(&LanguageManager::shared(), &LanguageManager::overrideCodeChanged, this, &LanguagePicker::refresh);
}

QString LanguagePicker::currentLabel()
{
    const std::optional<AppLanguage> language = AppLanguage::matching(LanguageManager::shared().currentCode());
    return language ? language->label() : AppLanguage::all().first().label();
}

void LanguagePicker::refresh()
{
    const LanguageManager &manager = LanguageManager::shared();
    const std::optional<AppLanguage> shown = AppLanguage::matching(manager.currentCode());
    setLabel(currentLabel(), shown ? shown->endonym : AppLanguage::all().first().endonym);
    const std::optional<QString> stored = manager.overrideCode();
    for (QAction *item : popup()->actions()) {
        if (!item->isCheckable())
            continue;
        // The check needs the stored code exactly: "ES" checks nothing.
        item->setChecked(item->data().isValid() ? stored == item->data().toString() : !stored);
    }
}

void LanguagePicker::choose(const std::optional<QString> &code)
{
    LanguageManager &manager = LanguageManager::shared();
    if (manager.overrideCode() == code) {
        refresh(); // the click flipped the item's own check; nothing changed
        return;
    }
    const QString before = manager.currentCode();
    manager.setOverride(code);
    refresh();
    // Only a change of the language in force is worth closing every window for.
    if (manager.currentCode() == before)
        return;
    if (g_relaunch)
        g_relaunch();
    else
        relaunchApplication();
}

void LanguagePicker::setRelaunchForTesting(std::function<void()> relaunch)
{
    g_relaunch = std::move(relaunch);
}

} // namespace wf
