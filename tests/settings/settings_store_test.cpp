#include "locale_number.h"
#include "settings_change.h"
#include "settings_store.h"
#include "stored_text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace velkor;
namespace sv = velkor::settings_values;
using StoredValue = sv::StoredValue;
using Assignment = SettingsStore::Assignment;

Q_DECLARE_METATYPE(std::optional<velkor::DiscountMethod>)
Q_DECLARE_METATYPE(std::optional<velkor::RoundingRule>)

namespace {

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Writes the file the way another program (or another instance of this one)
// would, without going through this process's QSettings.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
    QVERIFY(file.commit());
}

// Rewrites the file in place, as an editor or a shell redirection does.
void overwriteInPlace(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), contents.size());
}

// "@Variant(...)" of a list of lists nested depth deep, escaped the way
// QSettings writes it: decoding it recurses once per level.
QByteArray nestedVariantList(int depth)
{
    QByteArray value = "@Variant(";
    for (int level = 0; level < depth; ++level) {
        value += "\\0\\0\\0\\t\\0\\0\\0\\0\\x1"; // a list, not null, of one item
    }
    return value + "\\0\\0\\0\\n\\0\\0\\0\\0\\0)"; // an empty text at the bottom
}

// What an earlier version's QLockFile left when its holder was killed: the
// id of a process that has ended, and beside it, where it was killed while
// clearing that lock, an empty removal lock.
void putEarlierVersionsLock(const QString &lockPath, bool withRemovalLock)
{
    QProcess ended;
    ended.start(QStringLiteral(VELKOR_SETTINGS_WRITER), {});
    QVERIFY(ended.waitForFinished());
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(ended.processId()) + "\nsettings_writer\nlocalhost\n");
    if (withRemovalLock) {
        QFile removal(lockPath + QStringLiteral(".rmlock"));
        QVERIFY(removal.open(QIODevice::WriteOnly));
    }
}

#ifndef Q_OS_WIN
// Whether some process holds the kernel's lock on path now.
bool isLockHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool isHeld = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) {
        ::close(fd);
    }
    return isHeld;
}

// Another instance in the middle of a save that takes this long: flock(1)
// holding the lock itself (-o) while it runs sleep.
std::unique_ptr<QProcess> startHolder(const QString &lockPath, const QString &seconds)
{
    auto holder = std::make_unique<QProcess>();
    holder->start(QStringLiteral("flock"),
                  {QStringLiteral("-o"), lockPath, QStringLiteral("sleep"), seconds});
    const QDeadlineTimer deadline(10000);
    while (!isLockHeld(lockPath) && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    return holder;
}
#endif

// Points the temporary folder elsewhere for the life of the object.
class TemporaryFolderOverride
{
public:
    explicit TemporaryFolderOverride(const QString &path)
        : m_hadValue(qEnvironmentVariableIsSet("TMPDIR")), m_value(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~TemporaryFolderOverride()
    {
        if (m_hadValue) {
            qputenv("TMPDIR", m_value);
        } else {
            qunsetenv("TMPDIR");
        }
    }
    TemporaryFolderOverride(const TemporaryFolderOverride &) = delete;
    TemporaryFolderOverride &operator=(const TemporaryFolderOverride &) = delete;

private:
    bool m_hadValue;
    QByteArray m_value;
};

std::optional<DiscountMethod> methodIn(const SettingsStore &store)
{
    return sv::methodOf(store.snapshot().method);
}

std::optional<RoundingRule> roundingIn(const SettingsStore &store)
{
    return sv::roundingOf(store.snapshot().rounding);
}

qint32 topIn(const SettingsStore &store, const QString &defaultText, const LocaleNumbers &numbers)
{
    return sv::positionOf(store.snapshot().top, defaultText, numbers);
}

qint32 leftIn(const SettingsStore &store, const QString &defaultText, const LocaleNumbers &numbers)
{
    return sv::positionOf(store.snapshot().left, defaultText, numbers);
}

QString textIn(const SettingsStore &store, const QString &key, const QString &absent)
{
    return test::storedText(store.filePath(), key, absent);
}

} // namespace

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void emptyStoreGivesDefaults();
    void defaultLocationIsThePerUserConfigFile();

    void savedChoiceIsReadBack_data();
    void savedChoiceIsReadBack();
    void savedTextIsReadBackExactly_data();
    void savedTextIsReadBackExactly();
    void textThatWouldReadBackAsSomethingElseIsRefused_data();
    void textThatWouldReadBackAsSomethingElseIsRefused();
    void saveIsOnDiskBeforeItReturns();
    void saveReplacesTheFileWhole();
    void savePositionWritesBothEdgesInOneSave();
    void keysThatCannotBeWrittenAsTheyAreAreRefused();
    void snapshotHoldsAllFourEntries();

    void handEditedChoice_data();
    void handEditedChoice();
    void storedPosition_data();
    void storedPosition();
    void entryThatIsNotOneText_data();
    void entryThatIsNotOneText();
    void filesWrittenSoFarReadTheSame_data();
    void filesWrittenSoFarReadTheSame();
    void saveChangesOnlyItsOwnLine_data();
    void saveChangesOnlyItsOwnLine();
    void utf16File_data();
    void utf16File();

    void anotherWriterIsSeenAtTheNextRead_data();
    void anotherWriterIsSeenAtTheNextRead();
    void anotherProcessIsSeenAtTheNextRead();
    void saveKeepsWhatAnotherWriterJustSaved();
    void processesSavingAtOnceLoseNothing();
    void positionsSavedAtOnceAreNeverMixed();

    void damagedFile_data();
    void damagedFile();
    void pathThatIsNotARegularFile_data();
    void pathThatIsNotARegularFile();
    void settingsFolderThatIsAPlainFile();
    void fileNearTheSizeCapIsNeverLockedOut_data();
    void fileNearTheSizeCapIsNeverLockedOut();
    void fullDiskLeavesTheOldFileWhole_data();
    void fullDiskLeavesTheOldFileWhole();
    void lockLeftBehindNeverBlocksASave_data();
    void lockLeftBehindNeverBlocksASave();
    void liveHolderIsWaitedForAWhile_data();
    void liveHolderIsWaitedForAWhile();
    void somethingElseAtTheLockPath_data();
    void somethingElseAtTheLockPath();
    void nothingIsWrittenOutsideTheSettingsFolder();
    void lockFileReplacedWhileWaitingIsLockedAgain();
    void saveRemovesWhatAKilledSaveLeft_data();
    void saveRemovesWhatAKilledSaveLeft();
    void failedSaveSaysWhyOnce_data();
    void failedSaveSaysWhyOnce();

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    LocaleNumbers m_numbers{QLocale(QLocale::Japanese, QLocale::Japan)};
};

void SettingsStoreTest::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Velkor/Velkor.conf"));
}

void SettingsStoreTest::emptyStoreGivesDefaults()
{
    const SettingsStore store(m_path);
    QCOMPARE(textIn(store, QStringLiteral("Henhou"), QStringLiteral("Wari")),
             QStringLiteral("Wari"));
    QCOMPARE(methodIn(store), DiscountMethod::Tenths);
    QCOMPARE(roundingIn(store), RoundingRule::HalfUp);
    // The caller's centred default applies, rounded half to even.
    QCOMPARE(topIn(store, QStringLiteral("4612.5"), m_numbers), 4612);
    QCOMPARE(leftIn(store, QStringLiteral("7081.5"), m_numbers), 7082);
    QCOMPARE(leftIn(store, QStringLiteral("not a number"), m_numbers), 0);
    QVERIFY2(!QFileInfo::exists(m_path), "reading must not create the file");
}

void SettingsStoreTest::defaultLocationIsThePerUserConfigFile()
{
#ifdef Q_OS_WIN
    const QString configHome = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
#else
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) {
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
#endif
    QCOMPARE(SettingsStore().filePath(), configHome + QStringLiteral("/Velkor/Velkor.conf"));
}

void SettingsStoreTest::savedChoiceIsReadBack_data()
{
    QTest::addColumn<DiscountMethod>("method");
    QTest::addColumn<RoundingRule>("rule");
    QTest::addColumn<QByteArray>("expectedLines");

    QTest::newRow("per cent and truncate") << DiscountMethod::PerCent << RoundingRule::Truncate
                                           << QByteArray("Henhou=Per\nShosho=Kirisute\n");
    QTest::newRow("tenths and round half up") << DiscountMethod::Tenths << RoundingRule::HalfUp
                                              << QByteArray("Henhou=Wari\nShosho=4sha5nyu\n");
}

void SettingsStoreTest::savedChoiceIsReadBack()
{
    QFETCH(DiscountMethod, method);
    QFETCH(RoundingRule, rule);
    QFETCH(QByteArray, expectedLines);

    SettingsStore store(m_path);
    store.saveMethod(method);
    store.saveRounding(rule);
    QCOMPARE(methodIn(store), method);
    QCOMPARE(roundingIn(store), rule);
    // A second store on the same file (the pad's, say) sees the same.
    QCOMPARE(methodIn(SettingsStore(m_path)), method);
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\n") + expectedLines);
}

void SettingsStoreTest::savedTextIsReadBackExactly_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("a plain word") << "Per";
    QTest::newRow("the empty text") << "";
    QTest::newRow("a comma") << "a, b";
    QTest::newRow("an equals sign") << "x=y";
    QTest::newRow("blanks inside") << "Wari  Per";
    QTest::newRow("a hash sign") << "#1";
    QTest::newRow("an at sign after the start") << "x@Variant(y)";
    QTest::newRow("Japanese text") << QString::fromUtf8("割引");
    QTest::newRow("a character outside the basic plane") << QString::fromUtf8("\xf0\x9f\x98\x80");
}

void SettingsStoreTest::savedTextIsReadBackExactly()
{
    QFETCH(QString, text);
    SettingsStore store(m_path);
    QVERIFY(store.save(QStringLiteral("Henhou"), text));
    QCOMPARE(store.snapshot().method, (StoredValue{StoredValue::Kind::Text, text}));
    QCOMPARE(fileContents(m_path), "[Setting]\nHenhou=" + text.toUtf8() + '\n');
}

void SettingsStoreTest::textThatWouldReadBackAsSomethingElseIsRefused_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("a line break") << "one\ntwo";
    QTest::newRow("a carriage return") << "one\rtwo";
    QTest::newRow("a semicolon, which starts a comment") << "a;b";
    QTest::newRow("a leading blank") << " Wari";
    QTest::newRow("a trailing tab") << "Wari\t";
    QTest::newRow("a quote") << "\"Per\"";
    QTest::newRow("a backslash") << "a\\b";
    QTest::newRow("a leading at sign") << "@Variant(x)";
    QTest::newRow("half a surrogate pair") << QString(QChar(0xd800));
    // Found by fuzzing: decoding drops a byte order mark in front.
    QTest::newRow("a byte order mark in front") << QChar(0xfeff) + QStringLiteral("Per");
}

// Such a text has no line that reads back as it; the save is refused and the
// file stays as it was.
void SettingsStoreTest::textThatWouldReadBackAsSomethingElseIsRefused()
{
    QFETCH(QString, text);
    writeFile(m_path, "[Setting]\nHenhou=Wari\n");
    SettingsStore store(m_path);
    QVERIFY(!store.save(QStringLiteral("Henhou"), text));
    const Assignment both[] = {{QStringLiteral("Tp"), QStringLiteral("1")},
                               {QStringLiteral("Shosho"), text}};
    QVERIFY(!store.save(both));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Wari\n"));
}

void SettingsStoreTest::saveIsOnDiskBeforeItReturns()
{
    SettingsStore store(m_path);
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\n"));
    QVERIFY(store.save(QStringLiteral("Tp"), QStringLiteral("1200")));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nTp=1200\n"));
    // Nothing is left beside the file and its lock: no half-written copy.
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{QStringLiteral("Velkor.conf"), QStringLiteral("Velkor.conf.lock")}));
}

// A reader that opened the file before a save still reads the whole old file,
// and the path then names the whole new one: the save wrote a new file and
// renamed it into place rather than rewriting the old one, so a process killed
// in the middle of a save cannot leave half a file behind.
void SettingsStoreTest::saveReplacesTheFileWhole()
{
#ifdef Q_OS_WIN
    QSKIP("Windows does not replace a file that a handle without delete sharing holds open");
#endif
    writeFile(m_path, "[Setting]\nHenhou=Wari\nShosho=Kirisute\n");
    QFile before(m_path);
    QVERIFY(before.open(QIODevice::ReadOnly));

    SettingsStore store(m_path);
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));

    QCOMPARE(before.readAll(), QByteArray("[Setting]\nHenhou=Wari\nShosho=Kirisute\n"));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nShosho=Kirisute\n"));
}

void SettingsStoreTest::savePositionWritesBothEdgesInOneSave()
{
    SettingsStore store(m_path);
    store.saveMethod(DiscountMethod::PerCent);
    store.savePosition(-120, 40000);
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nTp=-120\nLf=40000\n"));
    QCOMPARE(store.snapshot().top, (StoredValue{StoredValue::Kind::Text, "-120"}));
    QCOMPARE(leftIn(store, QStringLiteral("0"), m_numbers), 40000);
    // Saved again, both lines are replaced where they stand.
    store.savePosition(15, 30);
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nTp=15\nLf=30\n"));
}

// A key with a line break, an '=', a blank or a '[' would write a line that
// reads as something else; the same key twice would write two lines.
void SettingsStoreTest::keysThatCannotBeWrittenAsTheyAreAreRefused()
{
    writeFile(m_path, "[Setting]\nHenhou=Wari\n");
    SettingsStore store(m_path);
    for (const char *key : {"", "Hen\nhou", "Tp=1\nHenhou", "Hen hou", "[Setting]", "割"}) {
        QVERIFY2(!store.save(QString::fromUtf8(key), QStringLiteral("Per")), key);
    }
    const Assignment twice[] = {{QStringLiteral("Tp"), QStringLiteral("1")},
                                {QStringLiteral("Tp"), QStringLiteral("2")}};
    QVERIFY(!store.save(twice));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Wari\n"));
}

void SettingsStoreTest::snapshotHoldsAllFourEntries()
{
    writeFile(m_path, "[Setting]\nTp=1200\nLf=@Point(1 2)\nShosho=kirisute\n");
    const SettingsSnapshot snapshot = SettingsStore(m_path).snapshot();
    QCOMPARE(snapshot.top, (StoredValue{StoredValue::Kind::Text, "1200"}));
    QCOMPARE(snapshot.left, (StoredValue{StoredValue::Kind::NotText, {}}));
    QCOMPARE(snapshot.method, StoredValue());
    QCOMPARE(snapshot.rounding, (StoredValue{StoredValue::Kind::Text, "kirisute"}));
    // Taken once: later changes to the file are not in it.
    writeFile(m_path, "[Setting]\n");
    QCOMPARE(snapshot.top.text, QStringLiteral("1200"));
    QVERIFY(SettingsStore(m_path).snapshot().top.isAbsent());
}

void SettingsStoreTest::handEditedChoice_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<DiscountMethod>>("method");
    QTest::addColumn<std::optional<RoundingRule>>("rounding");

    using M = std::optional<DiscountMethod>;
    using R = std::optional<RoundingRule>;
    QTest::newRow("stored values are used")
        << QByteArray("[Setting]\nHenhou=Per\nShosho=Kirisute\n") << M(DiscountMethod::PerCent)
        << R(RoundingRule::Truncate);
    QTest::newRow("a quoted value is no choice")
        << QByteArray("[Setting]\nHenhou=\"Per\"\n") << M() << R(RoundingRule::HalfUp);
    QTest::newRow("a comment after the value is not part of it")
        << QByteArray("[Setting]\nHenhou=Per ; picked by hand\nShosho = Kirisute;\n")
        << M(DiscountMethod::PerCent) << R(RoundingRule::Truncate);
    QTest::newRow("comment lines say nothing")
        << QByteArray("[Setting]\n;Henhou=Per\n#Shosho=Kirisute\n") << M(DiscountMethod::Tenths)
        << R(RoundingRule::HalfUp);
    QTest::newRow("values differing in case are no choice")
        << QByteArray("[Setting]\nHenhou=wari\nShosho=KIRISUTE\n") << M() << R();
    QTest::newRow("a quoted leading blank is no choice")
        << QByteArray("[Setting]\nHenhou=\" Wari\"\n") << M() << R(RoundingRule::HalfUp);
    QTest::newRow("an empty value is no choice")
        << QByteArray("[Setting]\nHenhou=\nShosho=\n") << M() << R();
    QTest::newRow("keys differing in case are other keys")
        << QByteArray("[Setting]\nhenhou=Per\nSHOSHO=Kirisute\n") << M(DiscountMethod::Tenths)
        << R(RoundingRule::HalfUp);
    QTest::newRow("keys in another section are not ours")
        << QByteArray("[General]\nHenhou=Per\n[setting]\nShosho=Kirisute\n")
        << M(DiscountMethod::Tenths) << R(RoundingRule::HalfUp);
    // Found by fuzzing: the entries after a broken header were hidden from the
    // first lookup and appeared only once a save had rewritten the file.
    QTest::newRow("a broken section header above ours hides nothing")
        << QByteArray("[Setting/\n[Setting]\nHenhou=Per\nShosho=Kirisute\n")
        << M(DiscountMethod::PerCent) << R(RoundingRule::Truncate);
}

void SettingsStoreTest::handEditedChoice()
{
    QFETCH(QByteArray, file);
    QFETCH(std::optional<DiscountMethod>, method);
    QFETCH(std::optional<RoundingRule>, rounding);

    writeFile(m_path, file);
    const SettingsStore store(m_path);
    QCOMPARE(methodIn(store), method);
    QCOMPARE(roundingIn(store), rounding);
}

void SettingsStoreTest::storedPosition_data()
{
    QTest::addColumn<QByteArray>("tp");
    QTest::addColumn<qint32>("top");

    QTest::newRow("a stored top replaces the default") << QByteArray("Tp=1440") << 1440;
    QTest::newRow("a stored half rounds to even") << QByteArray("Tp=1440.5") << 1440;
    QTest::newRow("a top beyond 16 bits is kept") << QByteArray("Tp=40000") << 40000;
    QTest::newRow("a top beyond 32 bits gives 0") << QByteArray("Tp=2147483648") << 0;
    QTest::newRow("a top that is not a number gives 0") << QByteArray("Tp=abc") << 0;
    QTest::newRow("an empty top gives 0") << QByteArray("Tp=") << 0;
    QTest::newRow("a list gives 0") << QByteArray("Tp=1, 2") << 0;
    QTest::newRow("no top uses the default") << QByteArray("Other=1") << 4612;
}

void SettingsStoreTest::storedPosition()
{
    QFETCH(QByteArray, tp);
    QFETCH(qint32, top);

    writeFile(m_path, "[Setting]\n" + tp + "\nLf=960\n");
    const SettingsStore store(m_path);
    QCOMPARE(topIn(store, QStringLiteral("4612.5"), m_numbers), top);
    // A bad top leaves a good left alone.
    QCOMPARE(leftIn(store, QStringLiteral("7081.5"), m_numbers), 960);
}

void SettingsStoreTest::entryThatIsNotOneText_data()
{
    QTest::addColumn<QByteArray>("value");

    // The forms in which QSettings writes other types than a text.
    QTest::newRow("a byte array") << QByteArray("@ByteArray(Wari)");
    QTest::newRow("a rectangle") << QByteArray("@Rect(1 2 3 4)");
    QTest::newRow("an invalid variant") << QByteArray("@Invalid()");
    QTest::newRow("a variant of garbage") << QByteArray("@Variant(garbage)");
    QTest::newRow("a variant of an unknown type")
        << QByteArray("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QFont)");
    QTest::newRow("a variant list claiming four billion items")
        << QByteArray("@Variant(\\0\\0\\0\\x0b\\0\\xff\\xff\\xff\\xff)");
    QTest::newRow("a variant map claiming a huge size")
        << QByteArray("@Variant(\\0\\0\\0\\x08\\0\\x7f\\xff\\xff\\xfe)");
    // Each of these crashed or hung the program at every start while the
    // store decoded variants, over a stack overflow, days of CPU or gigabytes.
    QTest::newRow("a variant list nested 5 000 deep") << nestedVariantList(5000);
    QTest::newRow("a region claiming two thousand million rectangles")
        << QByteArray("@Variant(\\0\\0\\0\\x48\\0\\0\\0\\x8\\0\\0\\0\\xa\\x7f\\xff\\xff\\xff)");
    QTest::newRow("an image claiming a huge size")
        << QByteArray("@Variant(\\0\\0\\0\\x46\\0\\0\\0\\0\\x1\\x7f\\xff\\xff\\xff)");
    QTest::newRow("a date and time") << QByteArray("@DateTime(\\0\\0\\0\\x10)");
    QTest::newRow("an escaped at sign that starts a variant") << QByteArray("\\x40Variant(x)");
    QTest::newRow("a quoted variant") << QByteArray("\"@Variant(x)\"");
    // No text the program writes starts with '@'.
    QTest::newRow("an unknown at-sign form") << QByteArray("@Foo");
    QTest::newRow("a lone at sign") << QByteArray("@");
}

// An entry that is there but is not a text is no choice (not the default
// choice) for the method and rounding, and an edge at 0.
void SettingsStoreTest::entryThatIsNotOneText()
{
    QFETCH(QByteArray, value);

    const QByteArray foreign = "Rg=" + value + "\n";
    writeFile(m_path, "[Setting]\nHenhou=" + value + "\nShosho=" + value + "\nTp=" + value + "\n" +
                          foreign + "Lf=480\n");
    SettingsStore store(m_path);
    QCOMPARE(store.snapshot().method, (StoredValue{StoredValue::Kind::NotText, {}}));
    QCOMPARE(methodIn(store), std::nullopt);
    QCOMPARE(roundingIn(store), std::nullopt);
    QCOMPARE(topIn(store, QStringLiteral("4612"), m_numbers), 0);
    QCOMPARE(leftIn(store, QStringLiteral("4612"), m_numbers), 480);

    // Saving over such an entry repairs it, and leaves the others as they were.
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    QCOMPARE(methodIn(store), DiscountMethod::PerCent);
    QCOMPARE(leftIn(store, QStringLiteral("4612"), m_numbers), 480);
    QVERIFY(fileContents(m_path).contains("\nShosho=" + value + "\nTp=" + value + "\n" + foreign));
}

// Files as earlier versions wrote and read them (through QSettings), in the
// forms they wrote and those a hand edit may leave: each entry means to the
// program what it meant then, and a save changes that of no other entry. The
// exceptions are the values written in QSettings' quotes or escapes, which no
// version of the program wrote: they are kept but are no text now.
void SettingsStoreTest::filesWrittenSoFarReadTheSame_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("escaped"); // the keys whose values are no text now

    QTest::newRow("as the program writes it")
        << QByteArray("[Setting]\nHenhou=Per\nLf=7080\nShosho=Kirisute\nTp=4605\n")
        << QStringList();
    QTest::newRow("another section before ours")
        << QByteArray("[General]\nx=1\n\n[Setting]\nHenhou=Per\nTp=1\n") << QStringList();
    QTest::newRow("Windows line ends")
        << QByteArray("[Setting]\r\nHenhou=Per\r\nTp=12\r\n") << QStringList();
    QTest::newRow("old Mac line ends")
        << QByteArray("[Setting]\rHenhou=Per\rTp=12\r") << QStringList();
    QTest::newRow("a byte order mark")
        << QByteArray("\xef\xbb\xbf[Setting]\nHenhou=Per\n") << QStringList();
    // Found by fuzzing: each name is decoded on its own, mark and all.
    QTest::newRow("byte order marks before names")
        << QByteArray("[\xef\xbb\xbfSetting]\n "
                      "\xef\xbb\xbfHenhou=Per\nx\xef\xbb\xbfTp=1\nLf\xef\xbb\xbf=2\n")
        << QStringList();
    QTest::newRow("blanks around keys and values")
        << QByteArray("[ Setting ]\n  Henhou  =  Per  \n\tTp\t=\t12\t\n") << QStringList();
    QTest::newRow("comments")
        << QByteArray(
               ";top\n[Setting]\n; Henhou=Wari\nHenhou=Per ; after\nTp=1;2\nShosho=\"a;b\"\n")
        << QStringList{"Shosho"};
    QTest::newRow("a quoted value over two lines")
        << QByteArray("[Setting]\nHenhou=\"Pe\nr\"\nTp=5\n") << QStringList{"Henhou"};
    QTest::newRow("an escaped line end joins lines")
        << QByteArray("[Setting]\nHenhou=Pe\\\nr\nTp=5\n") << QStringList{"Henhou"};
    QTest::newRow("escapes")
        << QByteArray(
               "[Setting]\nHenhou=\\x50\\145r\nShosho=a\\tb\\q\\x\nTp=\\x31\\x32\nLf=\\u0041\n")
        << QStringList{"Henhou", "Shosho", "Tp", "Lf"};
    QTest::newRow("an escape at the very end")
        << QByteArray("[Setting]\nHenhou=Per  \\") << QStringList{"Henhou"};
    QTest::newRow("quotes in the middle")
        << QByteArray("[Setting]\nHenhou=P\"e\"r\nTp= \"1\" 2 \n") << QStringList{"Henhou", "Tp"};
    QTest::newRow("the last of two lines counts")
        << QByteArray("[Setting]\nHenhou=Wari\nHenhou=Per\n[Other]\nTp=3\n[Setting]\nTp=4\n")
        << QStringList();
    QTest::newRow("an equals sign in the value")
        << QByteArray("[Setting]\nHenhou=a=b\n") << QStringList();
    QTest::newRow("an equals sign in quotes in the key")
        << QByteArray("[Setting]\n\"Hen=hou\"=Per\nTp=1\n") << QStringList();
    QTest::newRow("a line without an equals sign")
        << QByteArray("[Setting]\nHenhou\nTp=2\n") << QStringList();
    QTest::newRow("an empty key") << QByteArray("[Setting]\n=Per\nTp=2\n") << QStringList();
    QTest::newRow("UTF-8 and broken UTF-8")
        << QByteArray("[Setting]\nHenhou=\xe5\x89\xb2\nShosho=\xe5\x89\nTp=\xe5\"\x89\xb2\"\n")
        << QStringList{"Tp"};
    QTest::newRow("a NUL byte in a value")
        << QByteArray("[Setting]\nHenhou=Per\0x\nTp=1\n", 27) << QStringList();
    QTest::newRow("text escaped the way QSettings escapes it")
        << QByteArray("[Setting]\nHenhou=@@Variant(x)\nShosho=@String(a\\0\\x62)\nTp=\"  1  \"\n")
        << QStringList{"Henhou", "Shosho", "Tp"};
    QTest::newRow("lists") << QByteArray("[Setting]\nHenhou=a,\nShosho=\"a\",\"b\"\nTp=,\n")
                           << QStringList{"Shosho"};
    QTest::newRow("an unterminated section header")
        << QByteArray("[Setting\nHenhou=Per\n[General\nTp=1\n") << QStringList();
    QTest::newRow("a quote left open at the end")
        << QByteArray("[Setting]\nTp=3\nHenhou=\"Per\n") << QStringList{"Henhou"};
}

namespace {

// What an entry means to the program, whoever read it.
QString meaningOf(const char16_t *key, const StoredValue &value, const LocaleNumbers &numbers)
{
    if (QStringView(key) == u"Henhou") {
        const std::optional<DiscountMethod> method = sv::methodOf(value);
        return method ? sv::encodeMethod(*method) : QStringLiteral("no choice");
    }
    if (QStringView(key) == u"Shosho") {
        const std::optional<RoundingRule> rounding = sv::roundingOf(value);
        return rounding ? sv::encodeRounding(*rounding) : QStringLiteral("no choice");
    }
    return QString::number(sv::positionOf(value, u"4612.5", numbers));
}

} // namespace

void SettingsStoreTest::filesWrittenSoFarReadTheSame()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, escaped);

    writeFile(m_path, file);
    const QString reference = m_dir->filePath(QStringLiteral("reference.conf"));
    writeFile(reference, file);
    const QSettings settings(reference, QSettings::IniFormat);
    SettingsStore store(m_path);
    const SettingsSnapshot before = store.snapshot();
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    const SettingsSnapshot after = store.snapshot();
    const std::pair<const char16_t *, const StoredValue *> keys[] = {{u"Tp", &before.top},
                                                                     {u"Lf", &before.left},
                                                                     {u"Shosho", &before.rounding},
                                                                     {u"Henhou", &before.method}};
    for (const auto &[key, value] : keys) {
        const QString name = QString::fromUtf16(key);
        const QVariant earlier = settings.value(QStringLiteral("Setting/") + name);
        const StoredValue wasRead = !earlier.isValid() ? StoredValue()
                                    : earlier.typeId() == QMetaType::QString
                                        ? StoredValue{StoredValue::Kind::Text, earlier.toString()}
                                        : StoredValue{StoredValue::Kind::NotText, {}};
        if (escaped.contains(name)) {
            QCOMPARE(value->kind, StoredValue::Kind::NotText);
        } else {
            QCOMPARE(meaningOf(key, *value, m_numbers), meaningOf(key, wasRead, m_numbers));
        }
    }
    QCOMPARE(after.top, before.top);
    QCOMPARE(after.left, before.left);
    QCOMPARE(after.rounding, before.rounding);
    QCOMPARE(after.method, (StoredValue{StoredValue::Kind::Text, "Per"}));
}

void SettingsStoreTest::saveChangesOnlyItsOwnLine_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved"); // the file after saving "Henhou" = "Per"

    QTest::newRow("no file yet") << QByteArray() << QByteArray("[Setting]\nHenhou=Per\n");
    QTest::newRow("the line replaced where it stands")
        << QByteArray("; mine\n[Setting]\nTp=1\nHenhou=Wari\nLf=2\n")
        << QByteArray("; mine\n[Setting]\nTp=1\nHenhou=Per\nLf=2\n");
    QTest::newRow("blanks and a comment on the line stay")
        << QByteArray("[Setting]\n  Henhou = Wari ;old\n")
        << QByteArray("[Setting]\n  Henhou = Per ;old\n");
    // Found by fuzzing: the check of the change took "Per " for what went.
    QTest::newRow("a value that ends as it starts")
        << QByteArray("[Setting]\nHenhou = Per Per ; x\n")
        << QByteArray("[Setting]\nHenhou = Per ; x\n");
    QTest::newRow("an empty value is filled where it stands")
        << QByteArray("[Setting]\nHenhou=  ;x\nTp=1\n")
        << QByteArray("[Setting]\nHenhou=Per  ;x\nTp=1\n");
    QTest::newRow("a value that is no text is replaced, its comment kept")
        << QByteArray("[Setting]\nHenhou=@Variant(\\0\\x7f) ;x\n")
        << QByteArray("[Setting]\nHenhou=Per ;x\n");
    QTest::newRow("added after the section's last line")
        << QByteArray("[Setting]\nTp=1\n\n[Other]\nHenhou=x\n")
        << QByteArray("[Setting]\nTp=1\nHenhou=Per\n\n[Other]\nHenhou=x\n");
    QTest::newRow("added with the file's own line ends")
        << QByteArray("[Setting]\r\nTp=1\r\n") << QByteArray("[Setting]\r\nTp=1\r\nHenhou=Per\r\n");
    QTest::newRow("added to a file without a last line end")
        << QByteArray("[Setting]\nTp=1") << QByteArray("[Setting]\nTp=1\nHenhou=Per\n");
    QTest::newRow("a section added after the others")
        << QByteArray("[Other]\nx=\x01\x02\xff\n")
        << QByteArray("[Other]\nx=\x01\x02\xff\n\n[Setting]\nHenhou=Per\n");
    QTest::newRow("the last of two lines is the one replaced")
        << QByteArray("[Setting]\nHenhou=Wari\nHenhou=Wari\n")
        << QByteArray("[Setting]\nHenhou=Wari\nHenhou=Per\n");
    QTest::newRow("comment lines after the section's last entry stay after it")
        << QByteArray("[Setting]\nTp=1\n; [Other] follows\n\n[Other]\n")
        << QByteArray("[Setting]\nTp=1\nHenhou=Per\n; [Other] follows\n\n[Other]\n");
    QTest::newRow("a quote left open swallows nothing after it")
        << QByteArray("[Setting]\nTp=\"1\n") << QByteArray("[Setting]\nTp=\"1\nHenhou=Per\n");
    QTest::newRow("junk with a byte order mark and no section")
        << QByteArray("\xef\xbb\xbfx=1\n\"junk")
        << QByteArray("\xef\xbb\xbfx=1\n\"junk\n\n[Setting]\nHenhou=Per\n");
    QTest::newRow("old Mac line ends") << QByteArray("[Setting]\rHenhou=Wari\rTp=1\r")
                                       << QByteArray("[Setting]\rHenhou=Per\rTp=1\r");
    QTest::newRow("added to a file of old Mac line ends with one")
        << QByteArray("[Setting]\rTp=1\rShosho=Kirisute\r")
        << QByteArray("[Setting]\rTp=1\rShosho=Kirisute\rHenhou=Per\r");
    QTest::newRow("added to a file of old Mac line ends without a last one")
        << QByteArray("[Setting]\rTp=1") << QByteArray("[Setting]\rTp=1\rHenhou=Per\r");
    QTest::newRow("a section added to a file of old Mac line ends")
        << QByteArray("[Other]\rx=1\r") << QByteArray("[Other]\rx=1\r\r[Setting]\rHenhou=Per\r");
}

// Every other byte stays: comments, other sections, unknown keys and lines
// the store cannot read are never rewritten, so they can never grow.
void SettingsStoreTest::saveChangesOnlyItsOwnLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);

    if (!file.isEmpty()) {
        writeFile(m_path, file);
    }
    SettingsStore store(m_path);
    const bool isSaved = store.save(QStringLiteral("Henhou"), QStringLiteral("Per"));
    QCOMPARE(fileContents(m_path), saved);
    QCOMPARE(isSaved, saved != file);
    if (isSaved) {
        QCOMPARE(test::changeBeyondTheSavedLine(file, saved, u"Henhou"), QString());
    }
}

void SettingsStoreTest::utf16File_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved"); // after saving "Shosho"; empty: refused

    const QString notepad = QString::fromUtf8("; 割引\r\n[Setting]\r\nHenhou=Per\r\nTp=1200\r\n");
    const auto utf16 = [](const QString &text, QStringConverter::Encoding encoding) {
        return QByteArray(QStringEncoder(encoding, QStringEncoder::Flag::WriteBom)(text));
    };
    const QByteArray asUtf8 = "\xef\xbb\xbf" + notepad.toUtf8() + "Shosho=Kirisute\r\n";
    QTest::newRow("Notepad's Unicode is saved back as UTF-8, every line kept")
        << utf16(notepad, QStringConverter::Utf16LE) << asUtf8;
    QTest::newRow("big-endian UTF-16 too") << utf16(notepad, QStringConverter::Utf16BE) << asUtf8;
    QTest::newRow("UTF-16 cut off in a character is left alone")
        << utf16(notepad, QStringConverter::Utf16LE).chopped(1) << QByteArray();
    QTest::newRow("UTF-16 with half a surrogate pair is left alone")
        << utf16(notepad + QChar(0xdc00), QStringConverter::Utf16LE) << QByteArray();
}

// Read, and saved as the same text in UTF-8; or, where it would not convert
// back and forth, unreadable and never replaced.
void SettingsStoreTest::utf16File()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);

    writeFile(m_path, file);
    SettingsStore store(m_path);
    QCOMPARE(methodIn(store), saved.isEmpty() ? DiscountMethod::Tenths : DiscountMethod::PerCent);
    QCOMPARE(store.saveRounding(RoundingRule::Truncate), !saved.isEmpty());
    QCOMPARE(fileContents(m_path), saved.isEmpty() ? file : saved);
    QCOMPARE(topIn(store, QStringLiteral("7"), m_numbers), saved.isEmpty() ? 7 : 1200);
}

void SettingsStoreTest::anotherWriterIsSeenAtTheNextRead_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("another writer that renames a new file into place") << false;
    QTest::newRow("another writer that rewrites the file in place") << true;
}

// QSettings keeps a parsed copy of each file per process and trusts it while
// the file's size and modification time (in milliseconds) stay the same. The
// values here keep the size, and the loop makes it all but certain that some
// rewrites land in the same millisecond as the read before them.
void SettingsStoreTest::anotherWriterIsSeenAtTheNextRead()
{
    QFETCH(bool, inPlace);
    const auto write = inPlace ? overwriteInPlace : writeFile;

    const SettingsStore store(m_path);
    writeFile(m_path, "[Setting]\nShosho=4sha5nyu\nTp=1111\n");
    for (int round = 0; round < 200; ++round) {
        QCOMPARE(roundingIn(store), RoundingRule::HalfUp);
        QCOMPARE(topIn(store, {}, m_numbers), 1111);
        write(m_path, "[Setting]\nShosho=Kirisute\nTp=2222\n");
        QCOMPARE(roundingIn(store), RoundingRule::Truncate);
        QCOMPARE(topIn(store, {}, m_numbers), 2222);
        write(m_path, "[Setting]\nShosho=4sha5nyu\nTp=1111\n");
    }
}

void SettingsStoreTest::anotherProcessIsSeenAtTheNextRead()
{
    const SettingsStore store(m_path);
    writeFile(m_path, "[Setting]\nHenhou=Wari\n");
    QCOMPARE(methodIn(store), DiscountMethod::Tenths);

    QProcess shell;
#ifdef Q_OS_WIN
    const QString source = m_dir->filePath(QStringLiteral("per.conf"));
    writeFile(source, "[Setting]\nHenhou=Per\n");
    shell.start(QStringLiteral("cmd.exe"),
                {QStringLiteral("/c"), QStringLiteral("copy"), QStringLiteral("/y"),
                 QDir::toNativeSeparators(source), QDir::toNativeSeparators(m_path)});
#else
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("printf '[Setting]\\nHenhou=Per\\n' > \"$1\""),
                 QStringLiteral("sh"), m_path});
#endif
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(methodIn(store), DiscountMethod::PerCent);
}

// A save rewrites the whole file, so it must start from the file as it is now,
// not from a copy read before another writer changed a different entry.
void SettingsStoreTest::saveKeepsWhatAnotherWriterJustSaved()
{
    SettingsStore store(m_path);
    for (int round = 0; round < 100; ++round) {
        writeFile(m_path, "[Setting]\nHenhou=Wari\nShosho=4sha5nyu\n");
        QCOMPARE(roundingIn(store), RoundingRule::HalfUp);
        writeFile(m_path, "[Setting]\nHenhou=Wari\nShosho=Kirisute\n");
        QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
        QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nShosho=Kirisute\n"));
    }
}

// Several instances saving different entries at the same moment: each save
// rewrites the whole file, so without the lock, or from a stale copy, one
// would put back another's older value.
void SettingsStoreTest::processesSavingAtOnceLoseNothing()
{
    const QStringList keys = {QStringLiteral("Tp"), QStringLiteral("Lf"), QStringLiteral("Henhou"),
                              QStringLiteral("Shosho")};
    const int saves = 60;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString &key : keys) {
        auto &writer = writers.emplace_back(std::make_unique<QProcess>());
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QStringLiteral(VELKOR_SETTINGS_WRITER),
                      {m_path, key, QString::number(saves)});
    }
    for (auto &writer : writers) {
        QVERIFY(writer->waitForFinished(60000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }
    const SettingsStore store(m_path);
    for (const QString &key : keys) {
        QCOMPARE(textIn(store, key, {}), QString::number(saves - 1));
    }
}

// Two instances closing at the same moment: the file holds the position of
// one or the other, never the top of one and the left of the other, at any
// moment (a snapshot is one read of the file).
void SettingsStoreTest::positionsSavedAtOnceAreNeverMixed()
{
    const int saves = 60;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char *base : {"1000", "5000"}) {
        auto &writer = writers.emplace_back(std::make_unique<QProcess>());
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QStringLiteral(VELKOR_SETTINGS_WRITER),
                      {m_path, QStringLiteral("position"), QString::number(saves),
                       QString::fromLatin1(base)});
    }
    const SettingsStore store(m_path);
    int mixed = 0;
    int seen = 0;
    while (writers.front()->state() != QProcess::NotRunning ||
           writers.back()->state() != QProcess::NotRunning) {
        const SettingsSnapshot snapshot = store.snapshot();
        const qint32 top = sv::positionOf(snapshot.top, u"-1", m_numbers);
        const qint32 left = sv::positionOf(snapshot.left, u"-1", m_numbers);
        mixed += top != left;
        seen += top >= 0;
        QCoreApplication::processEvents();
    }
    for (auto &writer : writers) {
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }
    QCOMPARE(mixed, 0);
    const qint32 top = topIn(store, {}, m_numbers);
    QCOMPARE(leftIn(store, {}, m_numbers), top);
    QVERIFY2(top == 1000 + saves - 1 || top == 5000 + saves - 1, QByteArray::number(top));
    qInfo("%d snapshots taken while both saved", seen);
}

void SettingsStoreTest::damagedFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("henhou"); // what read() gives for "Henhou", default "none"

    QByteArray binary;
    for (int i = 0; i < 4096; ++i) {
        binary.append(char((i * 7919 + 13) % 256));
    }
    QTest::newRow("an empty file") << QByteArray() << "none";
    QTest::newRow("binary garbage") << binary << "none";
    QTest::newRow("nothing but NUL bytes") << QByteArray(512, '\0') << "none";
    QTest::newRow("a line without an equals sign before a good entry")
        << QByteArray("[Setting]\nthis is not a setting\nHenhou=Per\n") << "Per";
    QTest::newRow("an unterminated section header still names the section")
        << QByteArray("[Setting\nHenhou=Per\n") << "Per";
    QTest::newRow("a byte that is not UTF-8 in a value")
        << QByteArray("[Setting]\nHenhou=P\xffr\n") << QStringLiteral("P\uFFFDr");
    QTest::newRow("a value cut off inside quotes")
        << QByteArray("[Setting]\nShosho=4sha5nyu\nHenhou=\"Pe") << "none";
    QTest::newRow("a variant list nested 22 000 deep")
        << QByteArray("[Setting]\nHenhou=" + nestedVariantList(22000) + "\nLf=1\n") << "none";
    // Found by fuzzing: QSettings ran out of memory decoding the other key.
    QTest::newRow("a variant with a huge claim under another key")
        << QByteArray::fromBase64("AHBbU2V0dGluZ10KVPZwPUBWYXJpYW50KFwwXDBcMFx4Cfj4+Pj4+Pj4+PgAQFZh"
                                  "cmxpZCgpKQpMZj03MDgwCg==")
               .sliced(2)
        << "none";
}

// A damaged file never crashes anything: what can be read is used, the rest
// counts as absent, and a save changes nothing but its own line.
void SettingsStoreTest::damagedFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, henhou);

    writeFile(m_path, file);
    SettingsStore store(m_path);
    QCOMPARE(textIn(store, QStringLiteral("Henhou"), QStringLiteral("none")), henhou);
    QCOMPARE(topIn(store, QStringLiteral("100"), m_numbers), 100);

    QVERIFY(store.save(QStringLiteral("Shosho"), QStringLiteral("Kirisute")));
    QCOMPARE(roundingIn(store), RoundingRule::Truncate);
    QCOMPARE(textIn(store, QStringLiteral("Henhou"), QStringLiteral("none")), henhou);
    QCOMPARE(test::changeBeyondTheSavedLine(file, fileContents(m_path), u"Shosho"), QString());
}

void SettingsStoreTest::pathThatIsNotARegularFile_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("a folder") << "folder";
#ifndef Q_OS_WIN
    // Opening a FIFO for reading waits for a writer, for ever.
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/null") << "null";
    QTest::newRow("a link to /dev/zero, which never ends") << "zero";
    QTest::newRow("a character device") << "device";
    QTest::newRow("a link to nothing") << "dangling";
#endif
}

// Something at the file's path that is not a regular file is never opened as
// one: every read gives the defaults at once, and a save leaves it alone.
void SettingsStoreTest::pathThatIsNotARegularFile()
{
    QFETCH(QString, kind);

    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(m_path));
    }
#ifndef Q_OS_WIN
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(m_path).constData(), 0600), 0);
    } else if (kind == u"null" || kind == u"zero" || kind == u"dangling") {
        const QString target = kind == u"dangling" ? m_dir->filePath(QStringLiteral("gone"))
                                                   : QStringLiteral("/dev/") + kind;
        QVERIFY(QFile::link(target, m_path));
    } else if (kind == u"device") {
        // /dev/null's numbers; only root may make one, and not in every container.
        if (::mknod(QFile::encodeName(m_path).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            QSKIP("mknod is not allowed here");
        }
    }
#endif
    const QFileInfo before(m_path);

    SettingsStore store(m_path);
    QCOMPARE(textIn(store, QStringLiteral("Henhou"), QStringLiteral("Wari")),
             QStringLiteral("Wari"));
    QCOMPARE(methodIn(store), DiscountMethod::Tenths);
    QCOMPARE(topIn(store, QStringLiteral("300"), m_numbers), 300);
    QCOMPARE(leftIn(store, QStringLiteral("301"), m_numbers), 301);
    QVERIFY(!store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    store.savePosition(10, 20);
    QCOMPARE(methodIn(store), DiscountMethod::Tenths);
    const QFileInfo after(m_path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isFile(), false);
}

// Tests run as root, which ignores permissions; a plain file where the folder
// should be is a settings folder that cannot be written by anyone.
void SettingsStoreTest::settingsFolderThatIsAPlainFile()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    writeFile(m_dir->filePath(QStringLiteral("placeholder")), "not a folder");
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("placeholder")), folder));

    SettingsStore store(m_path);
    QVERIFY(!store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    store.saveRounding(RoundingRule::Truncate);
    store.savePosition(10, 20);
    QCOMPARE(textIn(store, QStringLiteral("Henhou"), QStringLiteral("Wari")),
             QStringLiteral("Wari"));
    QCOMPARE(methodIn(store), DiscountMethod::Tenths);
    QCOMPARE(roundingIn(store), RoundingRule::HalfUp);
    QCOMPARE(topIn(store, QStringLiteral("300"), m_numbers), 300);
    QCOMPARE(fileContents(folder), QByteArray("not a folder"));
}

void SettingsStoreTest::lockLeftBehindNeverBlocksASave_data()
{
    QTest::addColumn<QString>("left"); // what was left at the lock path

    QTest::newRow("an earlier version's lock naming an ended process") << "earlier";
    QTest::newRow("an earlier version's lock with an empty removal lock beside it")
        << "earlier with removal lock";
#ifndef Q_OS_WIN
    QTest::newRow("the lock of a holder killed while it held it") << "killed";
    QTest::newRow("an earlier version's lock, on a file system that keeps no locks") << "no locks";
#endif
}

// A lock the kernel keeps goes with its holder, however that ends; what a
// killed process or an earlier version left at the lock path is only a file.
// Where the file system keeps no locks at all, saves go ahead without one.
void SettingsStoreTest::lockLeftBehindNeverBlocksASave()
{
    QFETCH(QString, left);

    writeFile(m_path, "[Setting]\nHenhou=Wari\n");
    const QString lockPath = m_path + QStringLiteral(".lock");
    if (left.startsWith(u"earlier") || left == u"no locks") {
        putEarlierVersionsLock(lockPath, left.endsWith(u"removal lock"));
    }
#ifndef Q_OS_WIN
    if (left == u"killed") {
        const std::unique_ptr<QProcess> holder = startHolder(lockPath, QStringLiteral("20"));
        QVERIFY(isLockHeld(lockPath));
        holder->kill();
        QVERIFY(holder->waitForFinished());
    }
    if (left == u"no locks") {
        // Another instance on such a file system: all its saves land.
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELKOR_NO_LOCKS));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0"));
        writer.setProcessEnvironment(environment);
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(QStringLiteral(VELKOR_SETTINGS_WRITER),
                     {m_path, QStringLiteral("Henhou"), QStringLiteral("3")});
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(textIn(SettingsStore(m_path), QStringLiteral("Henhou"), {}), QStringLiteral("2"));
    }
#endif
    SettingsStore store(m_path);
    QVERIFY(store.saveMethod(DiscountMethod::PerCent));
    QCOMPARE(methodIn(store), DiscountMethod::PerCent);
}

void SettingsStoreTest::liveHolderIsWaitedForAWhile_data()
{
    QTest::addColumn<QString>("holdSeconds");
    QTest::addColumn<bool>("isSaved");

    QTest::newRow("a holder that lets go within two seconds") << "0.3" << true;
    QTest::newRow("a holder that keeps the lock") << "30" << false;
}

// Another instance's save is waited for, but not for ever: a holder that
// keeps the lock costs this save and nothing else.
void SettingsStoreTest::liveHolderIsWaitedForAWhile()
{
#ifdef Q_OS_WIN
    QSKIP("no flock(1) to hold the lock from another process");
#else
    QFETCH(QString, holdSeconds);
    QFETCH(bool, isSaved);

    writeFile(m_path, "[Setting]\nHenhou=Wari\n");
    const std::unique_ptr<QProcess> holder =
        startHolder(m_path + QStringLiteral(".lock"), holdSeconds);
    SettingsStore store(m_path);
    QCOMPARE(store.saveMethod(DiscountMethod::PerCent), isSaved);
    QCOMPARE(methodIn(store), isSaved ? DiscountMethod::PerCent : DiscountMethod::Tenths);
    holder->kill();
    holder->waitForFinished();
#endif
}

void SettingsStoreTest::somethingElseAtTheLockPath_data()
{
    QTest::addColumn<QString>("path"); // after the settings file's
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("isSaved");

    QTest::newRow("a folder as the lock") << ".lock"
                                          << "folder" << false;
    QTest::newRow("a folder as an earlier version's removal lock") << ".lock.rmlock"
                                                                   << "folder" << true;
#ifndef Q_OS_WIN
    // Opening a FIFO waits for a writer; a link may lead anywhere.
    QTest::newRow("a FIFO as the lock") << ".lock"
                                        << "fifo" << false;
    QTest::newRow("a link to nothing as the lock") << ".lock"
                                                   << "dangling" << false;
    QTest::newRow("a link to a file as the lock") << ".lock"
                                                  << "link" << false;
    QTest::newRow("a FIFO as an earlier version's removal lock") << ".lock.rmlock"
                                                                 << "fifo" << true;
    QTest::newRow("a link to nothing as an earlier version's removal lock") << ".lock.rmlock"
                                                                            << "dangling" << true;
#endif
}

// A lock path that holds anything but a regular file fails the save at once
// and is left as it is; nothing is read at the removal lock path of earlier
// versions any more.
void SettingsStoreTest::somethingElseAtTheLockPath()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QFETCH(bool, isSaved);

    writeFile(m_path, "[Setting]\nHenhou=Wari\n");
    const QString at = m_path + path;
    if (path.endsWith(u"rmlock")) {
        putEarlierVersionsLock(m_path + QStringLiteral(".lock"), false);
    }
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(at));
    }
#ifndef Q_OS_WIN
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
    } else if (kind == u"dangling" || kind == u"link") {
        const QString target = m_dir->filePath(QStringLiteral("target"));
        if (kind == u"link") {
            writeFile(target, "");
        }
        QVERIFY(QFile::link(target, at));
    }
#endif
    const QFileInfo before(at);
    SettingsStore store(m_path);
    QCOMPARE(store.saveMethod(DiscountMethod::PerCent), isSaved);
    QCOMPARE(methodIn(store), isSaved ? DiscountMethod::PerCent : DiscountMethod::Tenths);
    const QFileInfo after(at);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isFile(), before.isFile());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("target"))) ||
            QFileInfo(m_dir->filePath(QStringLiteral("target"))).size() == 0);
}

// A file the size cap would shut out after one more line: the save is
// refused and the file stays readable. A foreign line full of control bytes
// is never re-escaped, so a save adds only its own line.
void SettingsStoreTest::fileNearTheSizeCapIsNeverLockedOut_data()
{
    QTest::addColumn<qsizetype>("padding");
    QTest::addColumn<bool>("isSaved");

    QTest::newRow("400 KB of control bytes in a foreign entry") << qsizetype(400 * 1024) << true;
    QTest::newRow("a file a few bytes under the cap") << qsizetype((1 << 20) - 4) << false;
}

void SettingsStoreTest::fileNearTheSizeCapIsNeverLockedOut()
{
    QFETCH(qsizetype, padding);
    QFETCH(bool, isSaved);

    const QByteArray head = "[Setting]\nHenhou=Per\nShosho=Kirisute\nJunk=";
    QByteArray junk;
    for (qsizetype i = 0; junk.size() < padding - head.size() - 1; ++i) {
        junk += char(1 + i % 31);
    }
    const QByteArray file = head + junk + '\n';
    writeFile(m_path, file);

    SettingsStore store(m_path);
    QCOMPARE(store.save(QStringLiteral("Tp"), QStringLiteral("1234")), isSaved);
    const QByteArray after = fileContents(m_path);
    if (isSaved) {
        QCOMPARE(after, file + "Tp=1234\n");
    } else {
        QVERIFY(after == file);
    }
    QCOMPARE(methodIn(store), DiscountMethod::PerCent);
    QCOMPARE(roundingIn(store), RoundingRule::Truncate);
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Wari")));
    QCOMPARE(methodIn(store), DiscountMethod::Tenths);
    QVERIFY(fileContents(m_path).contains("\nJunk=" + junk + '\n'));
}

void SettingsStoreTest::fullDiskLeavesTheOldFileWhole_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("freeBytes");
    QTest::addColumn<bool>("fits"); // whether the new file fits beside the old one

    QTest::newRow("a small file, no room at all") << 200 << 0 << false;
    QTest::newRow("a 6 KB file, one page free") << 6 * 1024 << 4096 << false;
    QTest::newRow("a 6 KB file, three pages free") << 6 * 1024 << 3 * 4096 << true;
    QTest::newRow("a 10 KB file, two pages free") << 10 * 1024 << 8192 << false;
}

// A save on a full disk either lands whole or leaves the old file exactly as
// it was. Needs root, for a small file system of its own.
void SettingsStoreTest::fullDiskLeavesTheOldFileWhole()
{
#ifdef Q_OS_WIN
    QSKIP("needs a file system of its own");
#else
    QFETCH(int, fileSize);
    QFETCH(int, freeBytes);
    QFETCH(bool, fits);

    if (::geteuid() != 0) {
        QSKIP("needs root to mount a small file system");
    }
    const QString mountPoint = m_dir->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    QProcess mount;
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint});
    if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
        QSKIP("mounting a tmpfs is not allowed here");
    }
    const auto unmount = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint});
    });

    const QString path = mountPoint + QStringLiteral("/Velkor/Velkor.conf");
    QByteArray file = "[Setting]\nHenhou=Wari\nTp=1200\nLf=3000\n; ";
    file += QByteArray(fileSize - file.size() - 1, 'x') + '\n';
    writeFile(path, file);

    // Fill the rest page by page, then give back what the row leaves free.
    QFile filler(mountPoint + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size()) {
    }
    filler.close();
    QVERIFY(filler.resize(qMax<qint64>(0, filler.size() / 4096 * 4096 - freeBytes)));

    SettingsStore store(path);
    const bool isSaved = store.save(QStringLiteral("Henhou"), QStringLiteral("Per"));
    QCOMPARE(isSaved, fits);
    QByteArray expected = file;
    expected.replace("Henhou=Wari", "Henhou=Per");
    QCOMPARE(fileContents(path), isSaved ? expected : file);
    // The same for both edges at once: both saved, or neither.
    const QByteArray before = fileContents(path);
    store.savePosition(15, 30);
    QByteArray moved = before;
    moved.replace("Tp=1200", "Tp=15").replace("Lf=3000", "Lf=30");
    const QByteArray now = fileContents(path);
    QVERIFY(now == before || now == moved);
    // Nothing is left beside the file and its lock either.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("Velkor.conf"), QStringLiteral("Velkor.conf.lock")}));
#endif
}

// Reads and saves touch the settings folder only: nothing goes to the shared
// temporary folder, and none is needed.
void SettingsStoreTest::nothingIsWrittenOutsideTheSettingsFolder()
{
    const QString temporary = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporary));
    for (const QString &folder : {temporary, m_dir->filePath(QStringLiteral("missing"))}) {
        const TemporaryFolderOverride override(folder);
        writeFile(m_path, "[Setting]\nShosho=Kirisute\n");
        SettingsStore store(m_path);
        QCOMPARE(roundingIn(store), RoundingRule::Truncate);
        QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
        QCOMPARE(methodIn(store), DiscountMethod::PerCent);
        QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nShosho=Kirisute\nHenhou=Per\n"));
    }
    QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

#ifndef Q_OS_WIN
// Waits until ready() holds, for 10 s at most and only while process runs.
template <typename Ready> bool wait(const QProcess &process, const Ready &ready)
{
    const QDeadlineTimer deadline(10000);
    while (!ready()) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(2);
    }
    return true;
}

// Whether this process holds path open (not a file that was at path once and
// has been deleted since).
bool isOpenHere(const QString &path)
{
    const QByteArray wanted = QFile::encodeName(path);
    const QStringList descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System);
    return std::any_of(descriptors.begin(), descriptors.end(), [&](const QString &fd) {
        char target[4096];
        const ssize_t size =
            ::readlink(QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd).constData(), target,
                       sizeof target);
        return size > 0 && QByteArrayView(target, size) == wanted;
    });
}
#endif

// An earlier version deletes a lock file nobody holds, taking it for a stale
// one of its own, and makes its own. A save that was waiting on the deleted
// file must wait for whoever holds the one at the path now: here a writer
// that replaces the whole file, whose write would otherwise land after the
// save and take its entry away.
void SettingsStoreTest::lockFileReplacedWhileWaitingIsLockedAgain()
{
#ifdef Q_OS_WIN
    QSKIP("no flock(1) to hold the lock from another process");
#else
    writeFile(m_path, "[Setting]\nTp=1\n");
    const QString lockPath = m_path + QStringLiteral(".lock");
    QProcess first;
    first.start(QStringLiteral("flock"), {QStringLiteral("-o"), lockPath, QStringLiteral("cat")});
    QVERIFY(wait(first, [&] { return isLockHeld(lockPath); }));

    SettingsStore store(m_path);
    std::atomic<bool> isDone = false;
    std::thread saver([&] {
        store.saveMethod(DiscountMethod::PerCent);
        isDone = true;
    });
    const auto joinSaver = qScopeGuard([&] { saver.join(); });
    QVERIFY(wait(first, [&] { return isOpenHere(lockPath); }));

    QVERIFY(QFile::remove(lockPath));
    QProcess second;
    const QString writeWhole = QStringLiteral(
        "cat >/dev/null; printf '[Setting]\\nTp=7\\n' >\"$0.new\"; mv \"$0.new\" \"$0\"");
    second.start(QStringLiteral("flock"), {QStringLiteral("-o"), lockPath, QStringLiteral("sh"),
                                           QStringLiteral("-c"), writeWhole, m_path});
    QVERIFY(wait(second, [&] { return isLockHeld(lockPath); }));

    // The first holder ends: the waiting save gets the deleted file.
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished());
    QVERIFY(wait(second, [&] { return isDone || isOpenHere(lockPath); }));
    second.closeWriteChannel();
    QVERIFY(second.waitForFinished());
    while (!isDone) {
        QThread::msleep(5);
    }
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nTp=7\nHenhou=Per\n"));
#endif
}

void SettingsStoreTest::saveRemovesWhatAKilledSaveLeft_data()
{
    QTest::addColumn<QByteArray>("leftover");

    QTest::newRow("a save killed before it wrote anything") << QByteArray();
    QTest::newRow("a save killed half-way") << QByteArray("[Setting]\nHenh");
    QTest::newRow("a save killed before its rename") << QByteArray("[Setting]\nHenhou=Wari\n");
}

// A save writes under its lock to one name only, so whatever a killed save
// left there is the next save's to remove: afterwards the folder holds the
// file and its lock, nothing else.
void SettingsStoreTest::saveRemovesWhatAKilledSaveLeft()
{
    QFETCH(QByteArray, leftover);

    writeFile(m_path, "[Setting]\nTp=1\n");
    writeFile(m_path + QStringLiteral(".saving"), leftover);
    SettingsStore store(m_path);
    QVERIFY(store.saveMethod(DiscountMethod::PerCent));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nTp=1\nHenhou=Per\n"));
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("Velkor.conf"), QStringLiteral("Velkor.conf.lock")}));

    // Something there that no save of ours leaves stays as it is, and the
    // save still lands.
    const QString temporary = m_path + QStringLiteral(".saving");
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    writeFile(elsewhere, "not ours");
    QVERIFY(QFile::link(elsewhere, temporary));
    QVERIFY(store.saveRounding(RoundingRule::Truncate));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nTp=1\nHenhou=Per\nShosho=Kirisute\n"));
    QVERIFY(QFileInfo(temporary).isSymLink());
    QCOMPARE(fileContents(elsewhere), QByteArray("not ours"));
    QVERIFY(QFile::remove(temporary));
    QVERIFY(QDir().mkpath(temporary));
    QVERIFY(store.saveMethod(DiscountMethod::Tenths));
    QCOMPARE(methodIn(store), DiscountMethod::Tenths);
    QVERIFY(QFileInfo(temporary).isDir());
}

void SettingsStoreTest::failedSaveSaysWhyOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a folder at the file's path") << "folder"
                                                 << "no settings file that can be read";
    QTest::newRow("a folder at the lock's path") << "lock folder"
                                                 << "cannot be opened as a file";
#ifndef Q_OS_WIN
    QTest::newRow("a lock held by another save") << "held"
                                                 << "held its lock";
    QTest::newRow("a file that is not writable") << "read-only"
                                                 << "not writable";
#endif
}

// Saves that fail say so on standard error, one line naming what was not
// saved, the file and why, once for each cause however often it recurs.
void SettingsStoreTest::failedSaveSaysWhyOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    writeFile(m_path, "[Setting]\nTp=1\n");
    std::unique_ptr<QProcess> holder;
    QStringList writer = {m_path, QStringLiteral("Henhou"), QStringLiteral("3")};
    if (kind == u"folder") {
        QVERIFY(QFile::remove(m_path));
        QVERIFY(QDir().mkpath(m_path));
    } else if (kind == u"lock folder") {
        QVERIFY(QDir().mkpath(m_path + QStringLiteral(".lock")));
    } else if (kind == u"read-only") {
#ifndef Q_OS_WIN
        if (::geteuid() == 0) {
            QSKIP("root writes to a read-only file");
        }
#endif
        QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner));
    } else if (kind == u"held") {
#ifndef Q_OS_WIN
        holder = startHolder(m_path + QStringLiteral(".lock"), QStringLiteral("30"));
        writer[2] = QStringLiteral("2");
#endif
    }
    QProcess process;
    process.start(QStringLiteral(VELKOR_SETTINGS_WRITER), writer);
    QVERIFY(process.waitForFinished(30000));
    if (holder) {
        holder->kill();
        holder->waitForFinished();
    }
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError())
                                  .split(u'\n')
                                  .filter(QStringLiteral("settings not saved"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(u"Henhou=0") &&
                 lines[0].contains(QDir::toNativeSeparators(m_path)) && lines[0].contains(reason),
             qPrintable(lines[0]));
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
