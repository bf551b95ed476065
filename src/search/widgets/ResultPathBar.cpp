/*
 * Shows a URL's path as a row of clickable crumbs and opens the folder behind the one pressed.
 * crumbs() climbs from the URL to a root, and the constructor makes one button per crumb, so
 * m_crumbs and m_buttons share their indexes. When the width changes, layOut() lets row() choose
 * how many trailing crumbs fit, places those buttons and records where paintEvent() draws the
 * separators. open() leaves the navigation to a queued call on the browser state.
 */
#include "search/widgets/ResultPathBar.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr qreal kFontPixels = 10.5;
constexpr int kSpacing = 4;
constexpr int kSeparator = 7;
const QString kEllipsis = QStringLiteral("…");

QFont crumbFont()
{
    return controlFont(kFontPixels);
}

/// The URL one level up: "/a/b" → "/a", "/a" → "/".
QUrl parentOf(const QUrl &url)
{
    // Only the path changes, so a remote URL keeps its scheme and host. "/" is its own parent.
    const QString path = platform::urlPath(url);
    const qsizetype slash = path.lastIndexOf(u'/');
    QUrl parent = url;
    platform::setUrlPath(parent, slash <= 0 ? QStringLiteral("/") : path.left(slash));
    return parent;
}

} // namespace

// ---- a crumb --------------------------------------------------------------------------------

CrumbButton::CrumbButton(const QString &name, QWidget *parent)
    : QAbstractButton(parent)
{
    // A file's name, not a text to translate.
    setText(name);
    setAccessibleName(name);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFont(crumbFont());
    setCursor(Qt::PointingHandCursor);
}

QSize CrumbButton::sizeHint() const
{
    // Exactly the text, with no padding: the bar adds the spacing between crumbs itself.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

void CrumbButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_hovered ? ControlColors::primary() : ControlColors::secondary());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void CrumbButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CrumbButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- the crumbs -----------------------------------------------------------------------------

QString ResultPathBar::resolvedHome()
{
    // Once per home folder and run: drawing the bar reads no disk.
    static QHash<QString, QString> resolved;
    const QString home = platform::homeFolderPath();
    auto found = resolved.constFind(home);
    if (found == resolved.constEnd())
        found = resolved.insert(home, platform::resolvingSymlinks(home));
    return *found;
}

bool ResultPathBar::isCrumbRoot(const QUrl &url, const QString &home, const QString &resolvedHome)
{
    // A remote URL has no crumb root, so its chain climbs to "/" unless maxCrumbs stops it first.
    if (!url.isLocalFile())
        return false;
    const QString path = platform::localPathOrEmpty(url);
    if (path.isEmpty())
        return false;
    // Home counts both as written and with its links resolved, since a result's path may use
    // either form.
    if (path == home || path == resolvedHome)
        return true;
    // Only the volume's own folder is a root: for a volume at /media/disk that is /media/disk, not
    // /media/disk/a.
    const std::optional<VolumeRoot> volume = volumeRoot(path);
    return volume && volume->path == path;
}

QString ResultPathBar::rootName(const QUrl &url)
{
    const QString path = platform::urlPath(url);
    if (!path.isEmpty() && path != u"/")
        return platform::displayText(platform::lastPathComponent(path));
    // Only a URL without a path, or with "/", gets here: a local one takes the volume title, a
    // remote one its host.
    if (url.isLocalFile())
        return rootVolumeTitle();
    const QString host = bracketedHost(url);
    return host.isEmpty() ? QStringLiteral("/") : host;
}

QList<ResultPathBar::Crumb> ResultPathBar::crumbs(const QUrl &url, const QString &home, const QString &resolvedHome)
{
    QList<QUrl> chain;
    QUrl at = url;
    // Climbs from the item to its root, then reverses. With the home folder /home/me,
    // /home/me/docs/a.txt gives a.txt, docs, me, and so the crumbs me, docs, a.txt.
    while (true) {
        chain.append(at);
        const QString path = platform::urlPath(at);
        if (path.isEmpty() || path == u"/")
            break;
        // The current URL is already in the chain, so the root itself becomes the first crumb. The
        // cap also bounds the climb, and then the first crumb is simply the highest folder
        // reached.
        if (isCrumbRoot(at, home, resolvedHome) || chain.size() >= maxCrumbs)
            break;
        at = parentOf(at);
    }
    std::reverse(chain.begin(), chain.end());
    QList<Crumb> list;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QString name = i == 0 ? rootName(chain[i]) : platform::displayText(platform::urlFileName(chain[i]));
        list.append({int(i), name, chain[i]});
    }
    return list;
}

// ---- the bar --------------------------------------------------------------------------------

ResultPathBar::ResultPathBar(const QUrl &url, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_state(state)
    , m_crumbs(crumbs(url, platform::homeFolderPath(), resolvedHome()))
{
    setObjectName(QStringLiteral("resultPathBar"));
    setFont(crumbFont());
    //: Accessibility label of the path shown for the selected search result
    setAccessibleName(QCoreApplication::translate("ResultPathBar", "Location"));
    for (const Crumb &crumb : std::as_const(m_crumbs)) {
        auto *button = new CrumbButton(crumb.name, this);
        // The crumb is captured by value because the loop's reference ends with the constructor.
        connect(button, &QAbstractButton::clicked, this, [this, crumb] { open(crumb); });
        m_buttons.append(button);
    }
    followTheme(this);
    // Comes after the loop, as the row's width is measured from the buttons.
    layOut();
}

void ResultPathBar::open(const Crumb &crumb)
{
    if (!m_state)
        return;
    bool isFolder = false;
    // The state's items tell whether the result is a folder; if it is no longer among them, it is
    // treated as a file.
    for (const FileItem &item : m_state->items()) {
        if (item.url == m_url) {
            isFolder = item.isDirectory;
            break;
        }
    }
    // A file cannot be opened as a folder: pressing the crumb of /home/me/a.txt opens /home/me and
    // selects a.txt. Any other crumb, or a result that is a folder, opens itself and selects
    // nothing.
    const QUrl target = crumb.url != m_url || isFolder ? crumb.url : parentOf(m_url);
    const std::optional<QUrl> select = target == crumb.url ? std::nullopt : std::optional<QUrl>(m_url);
    // At the next turn: navigating changes the selection, and the status bar then drops this bar
    // with the button whose click is still on the stack.
    QPointer<BrowserState> state = m_state;
    // The lambda captures no `this`, so it can run after the bar is gone. With the state as its
    // context object, it is dropped if the state is destroyed first.
    QMetaObject::invokeMethod(
        state.data(),
        [state, target, select] {
            if (!state)
                return;
            // The searched folder itself is where the pane is: navigating would change nothing
            // while the results stay on show, so the search ends and the folder is listed again.
            if (platform::canonicalUrl(target) == state->currentURL())
                state->endSearch(false);
            else
                state->navigate(target, true, false);
            if (select)
                state->setSelectAfterLoad(select);
        },
        Qt::QueuedConnection);
}

QList<int> ResultPathBar::rowCrumbs(Row row) const
{
    const int count = int(m_crumbs.size());
    // Of 5 crumbs, lastThree keeps indexes 2, 3 and 4; of 2 crumbs it keeps both, and then no
    // ellipsis is needed.
    const int keep = row == Row::all ? count : row == Row::lastThree ? std::min(count, 3) : std::min(count, 1);
    QList<int> shown;
    for (int i = count - keep; i < count; ++i)
        shown.append(i);
    return shown;
}

int ResultPathBar::rowWidth(Row row) const
{
    const QList<int> shown = rowCrumbs(row);
    const QFontMetrics metrics(crumbFont());
    int items = 0;
    int width = 0;
    // Crumbs were left out, so the row begins with an ellipsis and a separator.
    if (shown.size() < m_crumbs.size()) {
        width += metrics.horizontalAdvance(kEllipsis) + kSeparator;
        items += 2;
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        width += m_buttons[shown[i]]->sizeHint().width();
        ++items;
        if (i + 1 < shown.size()) {
            width += kSeparator;
            ++items;
        }
    }
    // Must match the steps of layOut(). Three 40 px crumbs out of five, with a 10 px ellipsis,
    // make 7 items: 10 + 120 + 3 × 7 = 151, plus 6 gaps of 4, is 175 px.
    return width + std::max(0, items - 1) * kSpacing;
}

ResultPathBar::Row ResultPathBar::row() const
{
    for (const Row row : {Row::all, Row::lastThree}) {
        if (rowWidth(row) <= width())
            return row;
    }
    // The last resort is not measured: a name wider than the bar is cut at its edge.
    return Row::lastOne;
}

void ResultPathBar::layOut()
{
    const QList<int> shown = rowCrumbs(row());
    m_ellipsis = shown.size() < m_crumbs.size();
    m_separators.clear();
    const QFontMetrics metrics(crumbFont());
    int x = 0;
    if (m_ellipsis) {
        // Each x stored in m_separators is a separator's left edge, with the spacing before it
        // already added.
        x += metrics.horizontalAdvance(kEllipsis) + kSpacing;
        m_separators.append(x);
        x += kSeparator + kSpacing;
    }
    // Hides all buttons first, as a crumb of the previous row may not belong to the new one.
    for (CrumbButton *button : std::as_const(m_buttons))
        button->hide();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        CrumbButton *button = m_buttons[shown[i]];
        const QSize size = button->sizeHint();
        button->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
        button->show();
        x += size.width() + kSpacing;
        if (i + 1 < shown.size()) {
            m_separators.append(x);
            x += kSeparator + kSpacing;
        }
    }
    update();
}

QList<CrumbButton *> ResultPathBar::shownButtons() const
{
    QList<CrumbButton *> shown;
    // Works the row out again from the current width, the same choice layOut() makes.
    for (const int i : rowCrumbs(row()))
        shown.append(m_buttons[i]);
    return shown;
}

QSize ResultPathBar::sizeHint() const
{
    return {rowWidth(Row::all), QFontMetrics(crumbFont()).height()};
}

QSize ResultPathBar::minimumSizeHint() const
{
    // The zero width lets a layout squeeze the bar below its full row; resizeEvent() then falls
    // back to fewer crumbs.
    return {0, QFontMetrics(crumbFont()).height()};
}

void ResultPathBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ResultPathBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    const QColor tertiary = ControlColors::tertiary();
    if (m_ellipsis) {
        painter.setFont(crumbFont());
        painter.setPen(tertiary);
        painter.drawText(QRect(0, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, kEllipsis);
    }
    // The crumbs are child widgets that paint themselves, so only the ellipsis and the separators
    // are drawn here.
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), kSeparator, tertiary, devicePixelRatioF());
    for (const int x : std::as_const(m_separators))
        painter.drawPixmap(QPointF(x, (height() - kSeparator) / 2.0), chevron);
}

} // namespace wf
