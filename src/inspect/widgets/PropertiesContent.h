#pragma once

#include "model/FileItem.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace wf {

class CapsuleSegments;

/// The content of a Get Info window, 360 px wide on the floating surface: the header (a 48 px
/// icon, the name, the kind line), the item's tags, the action capsules (Quick Look or Open,
/// Share, Copy Path; Copy Path alone for server and phone items), the Overview / Activity /
/// Sharing switcher and the chosen tab, built afresh on every switch. GUI thread.
class PropertiesContent : public QWidget
{
    Q_OBJECT
public:
    enum class Tab { overview, activity, sharing };

    PropertiesContent(const FileItem &item, std::function<void()> onClose, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    Tab selectedTab() const { return m_tab; }
    void setSelectedTab(Tab tab);
    QWidget *tabContent() const { return m_tabContent; }

    /// "Folder" for a directory; else the type's description with its first letter in upper
    /// case; else "Unknown".
    static QString kindLabel(const FileItem &item);
    /// The dot of a tag chip: the system colour of red … purple, gray for "gray" and "grey"
    /// (any case), the secondary text colour for any other name.
    static QColor tagDotColor(const QString &name);

    QString nameText() const;
    QString kindLineText() const;
    /// The capsules' titles in order ("Quick Look", "Share", "Copy Path").
    QStringList capsuleTitles() const;
    /// The tag names shown, in order; empty without a row.
    QStringList tagNames() const;
    /// Whether the header's icon is there (a server item's at once, a local one's once loaded).
    bool hasIcon() const;
    /// Puts the item's path alone on the clipboard as text (a server item's URL path).
    void copyPath();

Q_SIGNALS:
    /// The content's height may have changed (a tab built, a row added).
    void heightChanged();

protected:
    bool event(QEvent *event) override;

private:
    FileItem m_item;
    std::function<void()> m_onClose;
    Tab m_tab = Tab::overview;
    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_kind;
    QList<QWidget *> m_capsules;
    QWidget *m_tags = nullptr;
    CapsuleSegments *m_switcher;
    QVBoxLayout *m_tabArea;
    QWidget *m_tabContent = nullptr;
};

} // namespace wf
