#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The themed wrapper around a window's content. With rebuildsOnChange, the content is built
/// again whenever the theme changes.
// TODO(stand-in): the theme's backdrop and rebuilding the content on a theme change
class ThemedRoot : public QWidget
{
    Q_OBJECT
public:
    ThemedRoot(QWidget *content, bool rebuildsOnChange, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool rebuildsOnChange() const { return m_rebuildsOnChange; }

private:
    QWidget *m_content;
    bool m_rebuildsOnChange;
};

} // namespace wf
