// Answers the end-to-end scripts' one question about the windows: where each
// control is and what a screen reader calls it. It builds both windows the
// way the program does, on the platform and with the font it is started
// with, and prints, as JSON, each window's client area and its controls'
// rectangles in that area's pixels with their accessible names, so the
// scripts never copy the layout.

#include "form1.h"
#include "form3.h"
#include "main_window_accessibility.h"
#include "recording_services.h"
#include "settings_store.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <span>

namespace {

QJsonArray rectangle(const QRect &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

template <typename Row> QJsonObject describe(const QWidget *client, std::span<const Row> table)
{
    QJsonObject controls;
    for (const Row &row : table) {
        const QString name = QString::fromLatin1(row.name);
        const auto *widget = client->findChild<const QWidget *>(name);
        if (!widget) {
            continue;
        }
        const QRect rect(widget->mapTo(client, QPoint(0, 0)), widget->size());
        // As assistive tools get it: a caption or a label's text where the
        // control has no name of its own.
        QAccessibleInterface *accessible =
            QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
        const QString spoken = accessible ? accessible->text(QAccessible::Name) : QString();
        controls.insert(name, QJsonObject{{QStringLiteral("rect"), rectangle(rect)},
                                          {QStringLiteral("accessibleName"), spoken}});
    }
    return QJsonObject{
        {QStringLiteral("title"), client->window()->windowTitle()},
        {QStringLiteral("client"), QJsonArray{client->width(), client->height()}},
        {QStringLiteral("controls"), controls},
    };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QTemporaryDir settings;
    if (!settings.isValid()) {
        std::fprintf(stderr, "no temporary folder for the settings\n");
        return 1;
    }
    velkor::test::RecordingServices services;
    velkor::SettingsStore store(settings.filePath(QStringLiteral("Velkor.conf")));

    velkor::Form1 mainWindow(services, store);
    velkor::describeForAccessibility(mainWindow);
    velkor::Form3 pad(
        velkor::PadHost{&mainWindow, mainWindow.Text1, mainWindow.Text2, mainWindow.Text3, {}, {}},
        services);

    const QJsonObject layout{
        {QStringLiteral("Form1"),
         describe(mainWindow.centralWidget(), velkor::Form1::controlTable())},
        {QStringLiteral("Form3"), describe(&pad, velkor::Form3::controlTable())},
    };
    QTextStream(stdout) << QJsonDocument(layout).toJson(QJsonDocument::Compact) << '\n';
    return 0;
}
