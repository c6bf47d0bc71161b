// The main window and the pad over settings files that are damaged, hand
// edited or not files at all: the window starts with whatever could be read
// and the designed choices for the rest, picks still work on screen, and a
// file that could not be read is never replaced by a save.

#include "form1.h"
#include "form3.h"
#include "main_window_fixture.h"
#include "recording_services.h"
#include "settings_store.h"
#include "stored_text.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using velkor::Form1;
using velkor::SettingsStore;

namespace {

// Stand for "put a folder (a FIFO) where the file goes" in the contents column.
const QByteArray kFolder = QByteArrayLiteral("<folder>");
const QByteArray kFifo = QByteArrayLiteral("<fifo>");
const QString kAbsent = QStringLiteral("<absent>");

QByteArray bigFile()
{
    QByteArray contents = QByteArrayLiteral("[Setting]\nHenhou=Per\nShosho=Kirisute\n");
    const QByteArray comment = ';' + QByteArray(200, 'x') + '\n';
    while (contents.size() < 2 * 1024 * 1024) {
        contents += comment;
    }
    return contents;
}

// A method stored as a list of lists nested depth deep, as QSettings would
// escape it: decoding it recursed once per level.
QByteArray nestedVariantList(int depth)
{
    QByteArray contents = "[Setting]\nShosho=Kirisute, 4sha5nyu\nHenhou=@Variant(";
    for (int level = 0; level < depth; ++level) {
        contents += "\\0\\0\\0\\t\\0\\0\\0\\0\\x1";
    }
    return contents + "\\0\\0\\0\\n\\0\\0\\0\\0\\0)\n";
}

QByteArray junk()
{
    QByteArray bytes;
    quint32 state = 12345;
    for (int i = 0; i < 8192; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

// What is at path now: the bytes of a file, or a marker for a folder or nothing.
QByteArray whatIsAt(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        return kFolder;
    }
    if (info.exists() && !info.isFile()) {
        return kFifo; // never opened: that would wait for a writer
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return kAbsent.toUtf8();
    }
    return file.readAll();
}

} // namespace

class BrokenStoreWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithWhatCanBeRead_data();
    void startsWithWhatCanBeRead();
    void padRateKeysDoNothingWhileTheMethodIsNotOneText();
    void padFollowsAPickThatWasNotSaved_data();
    void padFollowsAPickThatWasNotSaved();
    void damagedValuesAreNotLogged();
    void locksLeftByAKilledSaveDoNotBlockPicks_data();
    void locksLeftByAKilledSaveDoNotBlockPicks();

private:
    void putSettings(const QByteArray &contents);
    Form1 &form();

    velkor::test::MainWindowFixture m_fixture;
    velkor::test::RecordingServices &m_services = m_fixture.services();
    QString m_path; // the store's file, in a folder of its own the tests may replace
};

// The settings file sits in a folder of its own, as in a real settings
// location, so a test can put a folder where the file goes. No box is
// expected: one that comes fails the test.
void BrokenStoreWindowTest::init()
{
    m_fixture.setUp(QStringLiteral("ja_JP"), QStringLiteral("Velkor/Velkor.conf"));
    m_path = m_fixture.storeFilePath();
}

void BrokenStoreWindowTest::cleanup()
{
    m_fixture.tearDown();
}

void BrokenStoreWindowTest::putSettings(const QByteArray &contents)
{
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    if (contents == kFolder) {
        QVERIFY(QDir().mkpath(m_path));
        return;
    }
    if (contents == kFifo) {
        QProcess mkfifo;
        mkfifo.start(QStringLiteral("mkfifo"), {m_path});
        QVERIFY(mkfifo.waitForFinished());
        QCOMPARE(mkfifo.exitCode(), 0);
        return;
    }
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

Form1 &BrokenStoreWindowTest::form()
{
    return m_fixture.window();
}

void BrokenStoreWindowTest::startsWithWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("isPerCent");
    QTest::addColumn<bool>("isTruncate");
    // Whether a pick is saved: an unreadable file is left exactly as it was.
    QTest::addColumn<bool>("isSaved");

    QTest::newRow("an empty file gives the designed choices")
        << QByteArray() << false << false << true;
    QTest::newRow("binary junk gives the designed choices") << junk() << false << false << true;
    QTest::newRow("a file of two megabytes is not read, nor replaced")
        << bigFile() << false << false << false;
    QTest::newRow("a folder in place of the file is not read, nor replaced")
        << kFolder << false << false << false;
#ifndef Q_OS_WIN // no FIFOs there
    QTest::newRow("a FIFO in place of the file is not read, nor replaced")
        << kFifo << false << false << false;
#endif
    QTest::newRow("a variant list nested 22 000 deep gives the designed choices")
        << nestedVariantList(22000) << false << false << true;
    QTest::newRow("a region claiming 2^31 rectangles under another key keeps the method")
        << QByteArrayLiteral("[Setting]\nHenhou=Per\nRg=@Variant(\\0\\0\\0\\x48\\0\\0\\0\\x8"
                             "\\0\\0\\0\\xa\\x7f\\xff\\xff\\xff)\n")
        << true << false << true;
    QTest::newRow("a file cut off inside its last value keeps the method before it")
        << QByteArrayLiteral("[Setting]\nHenhou=Per\nShosho=Kiri") << true << false << true;
    QTest::newRow("a file cut off inside the section name gives the designed choices")
        << QByteArrayLiteral("[Sett") << false << false << true;
    QTest::newRow("values that are lists are no choice")
        << QByteArrayLiteral("[Setting]\nHenhou=Per, Wari\nShosho=Kirisute, 4sha5nyu\n") << false
        << false << true;
    QTest::newRow("values of other types are no choice")
        << QByteArrayLiteral("[Setting]\nHenhou=@ByteArray(Per)\nShosho=@Variant(\\0\\0\\0\\x7f)\n")
        << false << false << true;
    QTest::newRow("a NUL after the value is no choice")
        << QByteArray("[Setting]\nHenhou=Per") + '\0' + QByteArray("\nShosho=Kirisute") + '\0' +
               QByteArray("x\n")
        << false << false << true;
    QTest::newRow("Windows line ends are read")
        << QByteArrayLiteral("[Setting]\r\nHenhou=Per\r\nShosho=Kirisute\r\n") << true << true
        << true;
    QTest::newRow("the section given twice is read as one")
        << QByteArrayLiteral("[Setting]\nHenhou=Per\n[Other]\nx=1\n[Setting]\nShosho=Kirisute\n")
        << true << true << true;
    QTest::newRow("entries outside the section are not ours")
        << QByteArrayLiteral("Henhou=Per\nShosho=Kirisute\n[Setting]\n") << false << false << true;
}

void BrokenStoreWindowTest::startsWithWhatCanBeRead()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, isPerCent);
    QFETCH(bool, isTruncate);
    QFETCH(bool, isSaved);

    putSettings(contents);
    const QByteArray before = whatIsAt(m_path);
    Form1 &window = form();
    QCOMPARE(window.Option2->isChecked(), isPerCent);
    QCOMPARE(window.Option1->isChecked(), !isPerCent);
    QCOMPARE(window.Text3->isEnabled(), isPerCent);
    QCOMPARE(window.Text2->isEnabled(), !isPerCent);
    QCOMPARE(window.Option4->isChecked(), isTruncate);
    QCOMPARE(window.Option3->isChecked(), !isTruncate);

    // The other rounding rule, picked with the mouse: on screen in every
    // case, in the file only where the file could be read.
    QRadioButton *other = isTruncate ? window.Option3 : window.Option4;
    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(other->isChecked());
    const QString picked = isTruncate ? QStringLiteral("4sha5nyu") : QStringLiteral("Kirisute");
    const QString stored = velkor::test::storedText(m_path, QStringLiteral("Shosho"), kAbsent);
    if (isSaved) {
        QCOMPARE(stored, picked);
        // What was readable is still there after the save.
        if (isPerCent) {
            QCOMPARE(velkor::test::storedText(m_path, QStringLiteral("Henhou"), kAbsent),
                     QStringLiteral("Per"));
        }
    } else {
        QVERIFY(whatIsAt(m_path) == before);
    }

    // Closing saves the position the same way and never fails.
    window.close();
    if (!isSaved) {
        QVERIFY(whatIsAt(m_path) == before);
    } else {
        QVERIFY(velkor::test::storedText(m_path, QStringLiteral("Tp"), kAbsent) != kAbsent);
    }
}

// A method the store holds as a list is no method: the pad's rate entry has
// no target field and its rate keys leave both rate fields alone.
void BrokenStoreWindowTest::padRateKeysDoNothingWhileTheMethodIsNotOneText()
{
    putSettings(QByteArrayLiteral("[Setting]\nHenhou=Wari, Per\n"));
    Form1 &window = form();
    window.Text2->setText(QStringLiteral("3"));
    window.sujinyu->trigger();
    velkor::Form3 *pad = window.pad();
    QVERIFY(pad);
    pad->Combo1->setCurrentIndex(1); // the discount-rate entry
    const int beeps = m_services.beeps;
    QTest::mouseClick(pad->Command7.at(0), Qt::LeftButton);
    QTest::mouseClick(pad->Command5, Qt::LeftButton);
    QTest::mouseClick(pad->Command6, Qt::LeftButton);
    QCOMPARE(window.Text2->text(), QStringLiteral("3"));
    QCOMPARE(window.Text3->text(), QString());
    QCOMPARE(m_services.beeps, beeps);

    // A pick puts a single text back, and the keys work again.
    QTest::mouseClick(window.Option1, Qt::LeftButton);
    QTest::mouseClick(pad->Command6, Qt::LeftButton);
    QTest::mouseClick(pad->Command7.at(0), Qt::LeftButton);
    QCOMPARE(window.Text2->text(), QStringLiteral("1"));
}

void BrokenStoreWindowTest::padFollowsAPickThatWasNotSaved_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("lock"); // what stands where the lock goes

    const QByteArray tenths = QByteArrayLiteral("[Setting]\nHenhou=Wari\n");
    QTest::newRow("a folder where the file goes") << kFolder << QString();
    QByteArray nearTheCap = QByteArrayLiteral("[Setting]\n;");
    nearTheCap += QByteArray((1 << 20) - 4 - nearTheCap.size(), 'x') + '\n';
    QTest::newRow("a file the save would take past the size cap") << nearTheCap << QString();
    QTest::newRow("a folder where the lock goes") << tenths << QStringLiteral("folder");
    QTest::newRow("another instance storing the other method") << tenths << QStringLiteral("other");
}

// Per cent picked, but the file still says tenths (or nothing readable): the
// pad's rate keys go to the per-cent field the window has enabled, never to
// the disabled tenths field, and the calculation uses what they typed.
void BrokenStoreWindowTest::padFollowsAPickThatWasNotSaved()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, lock);

    putSettings(contents);
    if (lock == u"folder") {
        QVERIFY(QDir().mkpath(m_path + QStringLiteral(".lock")));
    }
    Form1 &window = form();
    window.Text1->setText(QStringLiteral("1000"));
    window.sujinyu->trigger();
    velkor::Form3 *pad = window.pad();
    QVERIFY(pad);
    pad->Combo1->setCurrentIndex(1); // the discount-rate entry
    QTest::mouseClick(window.Option2, Qt::LeftButton);
    if (lock == u"other") {
        putSettings(QByteArrayLiteral("[Setting]\nHenhou=Wari\n"));
    } else {
        QCOMPARE(velkor::test::storedText(m_path, QStringLiteral("Henhou"), kAbsent),
                 lock.isEmpty() ? kAbsent : QStringLiteral("Wari"));
    }
    // 2 and 0 in the tenths field would be over its limit: a box, and a beep
    // at the calculation.
    QTest::mouseClick(pad->Command7.at(1), Qt::LeftButton);
    QTest::mouseClick(pad->Command7.at(9), Qt::LeftButton);
    QTest::mouseClick(pad->Command2, Qt::LeftButton);
    QCOMPARE(window.Text3->text(), QStringLiteral("20"));
    QCOMPARE(window.Text2->text(), QString());
    QCOMPARE(m_services.beeps, 0);
    QVERIFY(!window.Text4->text().isEmpty());
}

// Failures are shown, never logged: a start-up over a hand-damaged file
// writes nothing to the program's output.
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages << message;
    g_previousHandler(type, context, message);
}

void BrokenStoreWindowTest::damagedValuesAreNotLogged()
{
    putSettings(QByteArrayLiteral("[Setting]\nHenhou=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\0)\n"
                                  "Shosho=@Variant(junk)\nTp=@Point(1 2)\n"));
    g_messages.clear();
    g_previousHandler = qInstallMessageHandler(recordMessage);
    form();
    qInstallMessageHandler(g_previousHandler);
    QVERIFY(form().Option1->isChecked());
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(u'\n')));
}

namespace {

// What a QLockFile of this process writes, with the process id of one that
// has ended: a lock left by a killed process.
QByteArray lockOfAnEndedProcess(const QString &scratchPath)
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    const qint64 pid = ended.processId();
    ended.waitForFinished();
    QLockFile own(scratchPath);
    if (!own.lock()) {
        return {};
    }
    QFile file(scratchPath);
    const QByteArray contents = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    own.unlock();
    return QByteArray::number(pid) + contents.mid(contents.indexOf('\n'));
}

void putLock(const QString &path, const QByteArray &contents, int leftSecondsAgo = 3)
{
    QFile lock(path);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    QCOMPARE(lock.write(contents), contents.size());
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-leftSecondsAgo),
                             QFileDevice::FileModificationTime));
}

} // namespace

// A process killed in the instant between creating a lock file and writing
// its name into it leaves a lock that names no owner: the settings lock, or
// the removal lock QLockFile takes while it clears a stale one. QLockFile
// honours either until it is 30 s old; the picks made meanwhile must not be
// lost (nor each hold the window for the lock's 5 s timeout).
void BrokenStoreWindowTest::locksLeftByAKilledSaveDoNotBlockPicks_data()
{
    QTest::addColumn<bool>("isLockEmpty");
    QTest::addColumn<bool>("hasRemovalLock");
    QTest::addColumn<int>("leftSecondsAgo");

    QTest::newRow("an empty lock") << true << false << 3;
    QTest::newRow("an ended process's lock with an empty removal lock beside it")
        << false << true << 3;
    QTest::newRow("an empty lock with an empty removal lock beside it") << true << true << 3;
    // Too young to be cleared when the pick comes, old enough within the wait.
    QTest::newRow("an empty lock left just before the pick") << true << false << 0;
}

void BrokenStoreWindowTest::locksLeftByAKilledSaveDoNotBlockPicks()
{
    QFETCH(bool, isLockEmpty);
    QFETCH(bool, hasRemovalLock);
    QFETCH(int, leftSecondsAgo);

    putSettings(QByteArrayLiteral("[Setting]\nHenhou=Wari\n"));
    const QString lockPath = m_path + QStringLiteral(".lock");
    putLock(lockPath,
            isLockEmpty ? QByteArray()
                        : lockOfAnEndedProcess(m_fixture.filePath(QStringLiteral("x"))),
            leftSecondsAgo);
    if (hasRemovalLock) {
        putLock(lockPath + QStringLiteral(".rmlock"), QByteArray(), leftSecondsAgo);
    }

    Form1 &window = form();
    QTest::mouseClick(window.Option2, Qt::LeftButton);
    QCOMPARE(velkor::test::storedText(m_path, QStringLiteral("Henhou"), kAbsent),
             QStringLiteral("Per"));
}

QTEST_MAIN(BrokenStoreWindowTest)
#include "broken_store_window_test.moc"
