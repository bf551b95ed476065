#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

class ActivityPageModel;

/// The Activity page's header, in its full form (on a folder page the way back to all
/// activity; the title with the count; the scope control and the two menus) or on one line
/// for compact panes. It is built anew when its form, the location or the page changes, and
/// follows the counts and choices otherwise. GUI thread.
class ActivityHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityHeader(ActivityPageModel *model, QWidget *parent = nullptr);

    bool isOneLine() const { return m_oneLine; }
    /// An information line: the "info.circle" symbol and a text, on a faint rounded fill (the
    /// newer-version line; the folder banner of the page is drawn the same way).
    static QWidget *infoLabel(const QString &text, QWidget *parent);

private:
    void rebuild();
    void showCounts();
    QWidget *titleRow(int size, QWidget *parent);
    QWidget *scopeBar(const QString &path, QWidget *parent);
    QWidget *scopeControl(bool compact, QWidget *parent);
    QWidget *menus(bool flat, QWidget *parent);

    QPointer<ActivityPageModel> m_model;
    bool m_oneLine = false;
    QLabel *m_count = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace wf
