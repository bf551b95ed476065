#include "app/widgets/KeyNamingMenu.h"

#include <QtCore/QEvent>
#include <QtWidgets/QStyleOptionMenuItem>

#include <algorithm>

namespace wf {

KeyNamingMenu::KeyNamingMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
}

void KeyNamingMenu::setKeyTexts(const QHash<const QAction *, QString> &texts)
{
    QHash<const QAction *, QString> kept;
    int widest = 0;
    for (const QAction *action : actions()) {
        const QString text = texts.value(action);
        if (text.isEmpty())
            continue;
        kept.insert(action, text);
        widest = std::max(widest, fontMetrics().horizontalAdvance(text));
    }
    if (kept == m_texts && widest == m_widestKey)
        return;
    m_texts = std::move(kept);
    m_widestKey = widest;
    // The menu measures its items again only after a change of their actions or its font:
    // a new key changes what an item needs as much.
    QEvent change(QEvent::FontChange);
    QMenu::changeEvent(&change);
    update();
}

QString KeyNamingMenu::drawnText(const QAction *action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option.text;
}

void KeyNamingMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // Every item's column is as wide, so that the keys start at one edge.
    option->reservedShortcutWidth = std::max(option->reservedShortcutWidth, m_widestKey);
    const QString key = m_texts.value(action);
    if (!key.isEmpty() && !option->text.contains(u'\t'))
        option->text += u'\t' + key;
}

} // namespace wf
