#pragma once

// What every suite that drives the real main window sets up: a settings file
// of its own in a temporary folder, the recording services, the platform's
// screen size, a pinned locale, and the window itself, shown and with its pad
// open when a test asks. Header-only, for test
// targets that link velkor_main_window.
//
// Use it as a member of the test object: setUp() in init() (rows that need
// another locale pass it there or pin it before the window is made),
// tearDown() in cleanup().

#include "form1.h"
#include "form3.h"
#include "recording_services.h"
#include "settings_store.h"
#include "settings_testing.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace velkor::test {

class MainWindowFixture
{
public:
    // Whether tearDown() fails the test when a message box found no answer
    // queued for it. Only a suite whose boxes come at moments it cannot tell
    // in advance (random events) should allow them.
    enum class UnansweredBoxes { Fail, Allow };

    explicit MainWindowFixture(UnansweredBoxes unansweredBoxes = UnansweredBoxes::Fail)
        : m_unansweredBoxes(unansweredBoxes)
    {}
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;
    // Past the last test: no test left to fail, only things to put back.
    ~MainWindowFixture() { release(); }

    // A fresh temporary folder with an empty store on storeFileName inside it
    // (a relative path; its folders are not made), the services double
    // cleared with the screen the platform has, and the default locale
    // pinned to localeName. No window yet: a test can fill the store first.
    // Fails the test (call it from init()) when there is no folder.
    void setUp(const QString &localeName = QStringLiteral("ja_JP"),
               const QString &storeFileName = QStringLiteral("Velkor.conf"))
    {
        destroyWindow();
        m_store.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY2(m_dir->isValid(), qPrintable(m_dir->errorString()));
        m_store = std::make_unique<SettingsStore>(m_dir->filePath(storeFileName));

        m_services.clear();
        m_services.onMessageBox = nullptr;
        m_services.clipboard.clear();
        // Screen sizes are exchanged in twips at 15 to the pixel; the window
        // centres itself on the screen the platform really has.
        m_services.screenTwips = QGuiApplication::primaryScreen()->geometry().size() * 15;

        if (!m_isLocalePinned) {
            m_savedLocale = QLocale();
            m_isLocalePinned = true;
        }
        QLocale::setDefault(QLocale(localeName));
    }

    // Deletes the window (and with it the pad and help window), restores the
    // locale and removes the folder; then, unless allowed, fails the test if
    // a message box found no answer queued. Safe to call more than once.
    void tearDown()
    {
        const bool wasSetUp = m_dir != nullptr;
        release();
        if (wasSetUp && m_unansweredBoxes == UnansweredBoxes::Fail) {
            verifyNoUnexpectedBoxes();
        }
    }

    // The window over the store and the services, made on first use in the
    // locale pinned at that moment. Not shown.
    Form1 &window()
    {
        Q_ASSERT_X(m_store, "MainWindowFixture::window", "setUp() first");
        if (!m_form) {
            m_form = std::make_unique<Form1>(m_services, *m_store);
        }
        return *m_form;
    }
    bool hasWindow() const { return m_form != nullptr; }
    // A new window in place of any earlier one, as a restart over the same
    // store would make.
    Form1 &createWindow()
    {
        destroyWindow();
        return window();
    }
    // The window shown, waiting until it is exposed, unless it already is
    // visible (a suite that shows it its own way first keeps that way).
    Form1 &shownWindow()
    {
        Form1 &form = window();
        if (!form.isVisible()) {
            form.show();
            if (!QTest::qWaitForWindowExposed(&form)) {
                qWarning("the main window was not exposed");
            }
        }
        return form;
    }
    // The pad opened through the menu item, as the user opens it, over the
    // shown window; null when it did not open or was never exposed.
    Form3 *openPad()
    {
        Form1 &form = shownWindow();
        form.sujinyu->trigger();
        Form3 *pad = form.pad();
        if (pad && !QTest::qWaitForWindowExposed(pad)) {
            return nullptr;
        }
        return pad;
    }
    // Deletes the window, then whatever it left for deleteLater().
    void destroyWindow()
    {
        m_form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RecordingServices &services() { return m_services; }
    const RecordingServices &services() const { return m_services; }
    // The window's store. Another SettingsStore on storeFilePath() sees what
    // a later reader would.
    SettingsStore &store() { return *m_store; }
    QString storeFilePath() const
    {
        return m_store ? SettingsTesting::filePath(*m_store) : QString();
    }
    // A path in the temporary folder, for files a test puts beside the store.
    QString filePath(const QString &name) const
    {
        return m_dir ? m_dir->filePath(name) : QString();
    }

    // A box nobody queued an answer for is a box nobody expected.
    void verifyNoUnexpectedBoxes() const
    {
        QStringList prompts;
        for (const RecordingServices::Box &box : m_services.boxes) {
            prompts << box.prompt;
        }
        QVERIFY2(m_services.unansweredBoxes == 0,
                 qPrintable(QStringLiteral("%1 message box(es) found no answer queued; boxes "
                                           "shown: %2")
                                .arg(m_services.unansweredBoxes)
                                .arg(prompts.join(QStringLiteral(" | ")))));
    }

private:
    void release()
    {
        destroyWindow();
        if (m_isLocalePinned) {
            QLocale::setDefault(m_savedLocale);
            m_isLocalePinned = false;
        }
        m_store.reset();
        m_dir.reset();
    }

    UnansweredBoxes m_unansweredBoxes;
    RecordingServices m_services;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store; // declared before the window, which uses it
    std::unique_ptr<Form1> m_form;
    QLocale m_savedLocale;
    bool m_isLocalePinned = false;
};

} // namespace velkor::test
