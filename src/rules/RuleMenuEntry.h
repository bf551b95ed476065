#pragma once

#include <QtCore/QString>
#include <QtCore/QUuid>
#include <QtGui/QColor>

#include <functional>
#include <optional>

namespace wf {

/// One choice of a rule chip's menu. Menus are built again each time they open, so every item
/// gets a new id. A tint (a tag's colour) takes the symbol's place in the leading column.
struct RuleMenuItem {
    QUuid id = QUuid::createUuid();
    QString title;
    QString symbol;
    std::optional<QColor> tint;
    QString detail;
    bool checked = false;
    bool disabled = false;
    bool destructive = false;
    std::function<void()> action;
};

/// One line of a rule chip's menu: a small section header, an item, a note of one or more
/// lines, or a divider.
class RuleMenuEntry
{
public:
    enum class Kind { header, item, note, divider };

    static RuleMenuEntry header(QString text) { return RuleMenuEntry(Kind::header, std::move(text), {}); }
    static RuleMenuEntry item(RuleMenuItem item) { return RuleMenuEntry(Kind::item, {}, std::move(item)); }
    static RuleMenuEntry note(QString text) { return RuleMenuEntry(Kind::note, std::move(text), {}); }
    static RuleMenuEntry divider() { return RuleMenuEntry(Kind::divider, {}, {}); }

    Kind kind() const { return m_kind; }
    /// A header's or a note's text; empty for the others.
    const QString &text() const { return m_text; }
    /// An item's record; an empty one for the others.
    const RuleMenuItem &menuItem() const { return m_item; }

    /// "h:" and the header's text, "i:" and the item's UUID, "n:" and the note's text, and for
    /// a divider "d:" and a new UUID at each call, so that two dividers never share one.
    QString id() const;

private:
    RuleMenuEntry(Kind kind, QString text, RuleMenuItem item)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_item(std::move(item))
    {
    }

    Kind m_kind;
    QString m_text;
    RuleMenuItem m_item;
};

} // namespace wf
