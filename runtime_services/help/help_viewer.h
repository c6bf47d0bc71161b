#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QMargins;
class QRect;
class QWidget;

namespace velkor {

class Services;

// Stands in for the platform help viewer: resolves a help file name such as
// "velkor.hlp" to the help document shipped with the program (next to the
// executable in the build tree, in the data folder when installed) and shows it
// in a help window built on first use.
class HelpViewer
{
public:
    explicit HelpViewer(Services &services);
    ~HelpViewer();

    // Path of the local document that stands for helpFileName, or "" when none
    // is installed.
    static QString resolve(const QString &helpFileName);
    // The folders resolve looks in, in order.
    static QStringList searchFolders();

    // Opens (or brings forward) the help window; a missing document gives the
    // message "ヘルプファイル <document> が見つかりません。" followed by the
    // folders searched (style 48, title "エラー").
    void show(const QString &helpFileName, QWidget *parent);
    void close();

    QWidget *window() const;

    // The inner geometry for a window whose outer frame is outer (frame being
    // its margins) moved, and shrunk where it is larger, so that the frame lies
    // wholly within available.
    static QRect fittedGeometry(const QRect &outer, const QMargins &frame, const QRect &available);

private:
    Services &m_services;
    QPointer<QWidget> m_window;
};

} // namespace velkor
