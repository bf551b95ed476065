#pragma once

#include "ui/OnboardingPage.h"

#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace wf {

class FullDiskAccessState;

/// A 56 px rounded tile filled with a two-stop gradient of a colour, a white symbol on it.
class OnboardingSymbolTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 56;
    static constexpr int kSymbolSize = 24;
    OnboardingSymbolTile(const QString &symbol, const QColor &color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_color;
};

/// The icon of a tour page: the application's icon at 76 px where the page asks for it and the
/// application has one, else the page's symbol tile.
class OnboardingPageIcon : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAppIconSize = 76;
    OnboardingPageIcon(const OnboardingPage &page, const QColor &tint, QWidget *parent = nullptr);

    bool showsAppIcon() const;
    OnboardingSymbolTile *tile() const { return m_tile; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon appIcon() const;
    void refresh();
    void watchWindow();

    bool m_usesAppIcon;
    OnboardingSymbolTile *m_tile;
    QPointer<QWidget> m_window;
};

/// One tour page: the app icon (76 px) or the page's symbol tile, the title, the subtitle and
/// the highlights, from the top of the page; texts wrap rather than shorten.
class OnboardingTourPageView : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingTourPageView(const OnboardingPage &page, QWidget *parent = nullptr);

    OnboardingPageIcon *icon() const { return m_icon; }

private:
    OnboardingPageIcon *m_icon;
};

/// The privacy promise: what the app does with files, and a link to the privacy policy on the
/// product website.
class PrivacyPromiseCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    explicit PrivacyPromiseCard(QWidget *parent = nullptr);
    /// The address the link opens.
    static QUrl privacyPolicyURL();

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// The access step after the tour. It follows the access state: granted (always so on Linux),
/// it says so; not granted, it offers the desktop's settings and says what skipping means.
class OnboardingAccessStepView : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingAccessStepView(FullDiskAccessState &access, QWidget *parent = nullptr);

    /// The variant drawn now.
    bool showsGranted() const { return m_showsGranted; }

private:
    void rebuild();

    FullDiskAccessState &m_access;
    QVBoxLayout *m_column;
    bool m_showsGranted = false;
};

} // namespace wf
