#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;
class ListView;

/// A view mode that is not built yet, showing the pane's list view in its place, so that a
/// window opened in that mode still shows its files.
class ListStandInView : public QWidget
{
    Q_OBJECT
public:
    ListStandInView(BrowserState *state, const QString &objectName, QWidget *parent);

    BrowserState *state() const;
    ListView *listView() const { return m_list; }

private:
    QPointer<BrowserState> m_state;
    ListView *m_list = nullptr;
};

} // namespace wf
