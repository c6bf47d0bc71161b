#include "locale_number.h"
#include "settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace velkor;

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

// The id of a process that has just ended.
pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    return child;
}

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

} // namespace

class TestSettingsStore : public QObject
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
    void saveIsOnDiskBeforeItReturns();
    void saveReplacesTheFileWhole();
    void savePositionWritesTopThenLeft();

    void handEditedChoice_data();
    void handEditedChoice();
    void storedPosition_data();
    void storedPosition();
    void entryThatIsNotOneText_data();
    void entryThatIsNotOneText();

    void anotherWriterIsSeenAtTheNextRead_data();
    void anotherWriterIsSeenAtTheNextRead();
    void anotherProcessIsSeenAtTheNextRead();
    void saveKeepsWhatAnotherWriterJustSaved();
    void processesSavingAtOnceLoseNothing();

    void damagedFile_data();
    void damagedFile();
    void fileThatIsAFolder();
    void settingsFolderThatIsAPlainFile();
    void staleLockFromAKilledProcessDoesNotBlockSaves();
    void copiesLeftByAKilledProcessAreCleared();
    void worksWithoutAUsableTemporaryFolder();

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    LocaleNumbers m_numbers{QLocale(QLocale::Japanese, QLocale::Japan)};
};

void TestSettingsStore::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Velkor/Velkor.conf"));
}

void TestSettingsStore::emptyStoreGivesDefaults()
{
    const SettingsStore store(m_path);
    QCOMPARE(store.read(QStringLiteral("Henhou"), QStringLiteral("Wari")), QStringLiteral("Wari"));
    QCOMPARE(store.method(), DiscountMethod::Tenths);
    QCOMPARE(store.rounding(), RoundingRule::HalfUp);
    // The caller's centred default applies, rounded half to even.
    QCOMPARE(store.top(QStringLiteral("4612.5"), m_numbers), 4612);
    QCOMPARE(store.left(QStringLiteral("7081.5"), m_numbers), 7082);
    QCOMPARE(store.left(QStringLiteral("not a number"), m_numbers), 0);
    QVERIFY2(!QFileInfo::exists(m_path), "reading must not create the file");
}

void TestSettingsStore::defaultLocationIsThePerUserConfigFile()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty()) {
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
    QCOMPARE(SettingsStore().filePath(), configHome + QStringLiteral("/Velkor/Velkor.conf"));
}

void TestSettingsStore::savedChoiceIsReadBack_data()
{
    QTest::addColumn<DiscountMethod>("method");
    QTest::addColumn<RoundingRule>("rule");
    QTest::addColumn<QByteArray>("expectedLines");

    QTest::newRow("per cent and truncate") << DiscountMethod::PerCent << RoundingRule::Truncate
                                           << QByteArray("Henhou=Per\nShosho=Kirisute\n");
    QTest::newRow("tenths and round half up") << DiscountMethod::Tenths << RoundingRule::HalfUp
                                              << QByteArray("Henhou=Wari\nShosho=4sha5nyu\n");
}

void TestSettingsStore::savedChoiceIsReadBack()
{
    QFETCH(DiscountMethod, method);
    QFETCH(RoundingRule, rule);
    QFETCH(QByteArray, expectedLines);

    SettingsStore store(m_path);
    store.saveMethod(method);
    store.saveRounding(rule);
    QCOMPARE(store.method(), method);
    QCOMPARE(store.rounding(), rule);
    // A second store on the same file (the pad's, say) sees the same.
    QCOMPARE(SettingsStore(m_path).method(), method);
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\n") + expectedLines);
}

void TestSettingsStore::savedTextIsReadBackExactly_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("a plain word") << "Per";
    QTest::newRow("the empty text") << "";
    QTest::newRow("a text with a comma that INI would split") << "a, b";
    QTest::newRow("a text that looks like a variant") << "@Variant(x)";
    QTest::newRow("a text with blanks around it") << "  Wari  ";
    QTest::newRow("a text with a quote and a semicolon") << "\"x\"; y";
    QTest::newRow("Japanese text") << QString::fromUtf8("割引");
    QTest::newRow("a text with a line break") << "one\ntwo";
}

void TestSettingsStore::savedTextIsReadBackExactly()
{
    QFETCH(QString, text);
    SettingsStore store(m_path);
    QVERIFY(store.save(QStringLiteral("Henhou"), text));
    QCOMPARE(store.read(QStringLiteral("Henhou"), QStringLiteral("default")), text);
}

void TestSettingsStore::saveIsOnDiskBeforeItReturns()
{
    SettingsStore store(m_path);
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\n"));
    QVERIFY(store.save(QStringLiteral("Tp"), QStringLiteral("1200")));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nTp=1200\n"));
    // Nothing is left beside the file: no lock, no half-written copy.
    QCOMPARE(QDir(QFileInfo(m_path).absolutePath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Velkor.conf")});
}

// A reader that opened the file before a save still reads the whole old file,
// and the path then names the whole new one: the save wrote a new file and
// renamed it into place rather than rewriting the old one, so a process killed
// in the middle of a save cannot leave half a file behind.
void TestSettingsStore::saveReplacesTheFileWhole()
{
    writeFile(m_path, "[Setting]\nHenhou=Wari\nShosho=Kirisute\n");
    QFile before(m_path);
    QVERIFY(before.open(QIODevice::ReadOnly));

    SettingsStore store(m_path);
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));

    QCOMPARE(before.readAll(), QByteArray("[Setting]\nHenhou=Wari\nShosho=Kirisute\n"));
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nShosho=Kirisute\n"));
}

void TestSettingsStore::savePositionWritesTopThenLeft()
{
    SettingsStore store(m_path);
    store.saveMethod(DiscountMethod::PerCent);
    store.savePosition(-120, 40000);
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nLf=40000\nTp=-120\n"));
    QCOMPARE(store.top(QStringLiteral("0"), m_numbers), -120);
    QCOMPARE(store.left(QStringLiteral("0"), m_numbers), 40000);
    QCOMPARE(store.read(QStringLiteral("Tp"), {}), QStringLiteral("-120"));
}

void TestSettingsStore::handEditedChoice_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<DiscountMethod>>("method");
    QTest::addColumn<std::optional<RoundingRule>>("rounding");

    using M = std::optional<DiscountMethod>;
    using R = std::optional<RoundingRule>;
    QTest::newRow("stored values are used")
        << QByteArray("[Setting]\nHenhou=Per\nShosho=Kirisute\n") << M(DiscountMethod::PerCent)
        << R(RoundingRule::Truncate);
    QTest::newRow("a quoted value is the text inside the quotes")
        << QByteArray("[Setting]\nHenhou=\"Per\"\n") << M(DiscountMethod::PerCent)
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

void TestSettingsStore::handEditedChoice()
{
    QFETCH(QByteArray, file);
    QFETCH(std::optional<DiscountMethod>, method);
    QFETCH(std::optional<RoundingRule>, rounding);

    writeFile(m_path, file);
    const SettingsStore store(m_path);
    QCOMPARE(store.method(), method);
    QCOMPARE(store.rounding(), rounding);
}

void TestSettingsStore::storedPosition_data()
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

void TestSettingsStore::storedPosition()
{
    QFETCH(QByteArray, tp);
    QFETCH(qint32, top);

    writeFile(m_path, "[Setting]\n" + tp + "\nLf=960\n");
    const SettingsStore store(m_path);
    QCOMPARE(store.top(QStringLiteral("4612.5"), m_numbers), top);
    // A bad top leaves a good left alone.
    QCOMPARE(store.left(QStringLiteral("7081.5"), m_numbers), 960);
}

void TestSettingsStore::entryThatIsNotOneText_data()
{
    QTest::addColumn<QByteArray>("value");

    // QSettings turns these into other types than a text.
    QTest::newRow("a comma makes a list") << QByteArray("Wari, Per");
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
}

// An entry that is there but is not a single text reads as absent for read(),
// and as no choice (not as the default choice) for the method and rounding.
void TestSettingsStore::entryThatIsNotOneText()
{
    QFETCH(QByteArray, value);

    writeFile(m_path,
              "[Setting]\nHenhou=" + value + "\nShosho=" + value + "\nTp=" + value + "\nLf=480\n");
    SettingsStore store(m_path);
    QCOMPARE(store.read(QStringLiteral("Henhou"), QStringLiteral("Wari")), QStringLiteral("Wari"));
    QCOMPARE(store.method(), std::nullopt);
    QCOMPARE(store.rounding(), std::nullopt);
    QCOMPARE(store.top(QStringLiteral("4612"), m_numbers), 0);
    QCOMPARE(store.left(QStringLiteral("4612"), m_numbers), 480);

    // Saving over such an entry repairs it.
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    QCOMPARE(store.method(), DiscountMethod::PerCent);
    QCOMPARE(store.left(QStringLiteral("4612"), m_numbers), 480);
}

void TestSettingsStore::anotherWriterIsSeenAtTheNextRead_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("another writer that renames a new file into place") << false;
    QTest::newRow("another writer that rewrites the file in place") << true;
}

// QSettings keeps a parsed copy of each file per process and trusts it while
// the file's size and modification time (in milliseconds) stay the same. The
// values here keep the size, and the loop makes it all but certain that some
// rewrites land in the same millisecond as the read before them.
void TestSettingsStore::anotherWriterIsSeenAtTheNextRead()
{
    QFETCH(bool, inPlace);
    const auto write = inPlace ? overwriteInPlace : writeFile;

    const SettingsStore store(m_path);
    writeFile(m_path, "[Setting]\nShosho=4sha5nyu\nTp=1111\n");
    for (int round = 0; round < 200; ++round) {
        QCOMPARE(store.rounding(), RoundingRule::HalfUp);
        QCOMPARE(store.top({}, m_numbers), 1111);
        write(m_path, "[Setting]\nShosho=Kirisute\nTp=2222\n");
        QCOMPARE(store.rounding(), RoundingRule::Truncate);
        QCOMPARE(store.top({}, m_numbers), 2222);
        write(m_path, "[Setting]\nShosho=4sha5nyu\nTp=1111\n");
    }
}

void TestSettingsStore::anotherProcessIsSeenAtTheNextRead()
{
    const SettingsStore store(m_path);
    writeFile(m_path, "[Setting]\nHenhou=Wari\n");
    QCOMPARE(store.method(), DiscountMethod::Tenths);

    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("printf '[Setting]\\nHenhou=Per\\n' > \"$1\""),
                 QStringLiteral("sh"), m_path});
    QVERIFY(shell.waitForFinished());
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(store.method(), DiscountMethod::PerCent);
}

// A save rewrites the whole file, so it must start from the file as it is now,
// not from a copy read before another writer changed a different entry.
void TestSettingsStore::saveKeepsWhatAnotherWriterJustSaved()
{
    SettingsStore store(m_path);
    for (int round = 0; round < 100; ++round) {
        writeFile(m_path, "[Setting]\nHenhou=Wari\nShosho=4sha5nyu\n");
        QCOMPARE(store.rounding(), RoundingRule::HalfUp);
        writeFile(m_path, "[Setting]\nHenhou=Wari\nShosho=Kirisute\n");
        QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
        QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nShosho=Kirisute\n"));
    }
}

// Several instances saving different entries at the same moment: each save
// rewrites the whole file, so without the lock, or from a stale copy, one
// would put back another's older value.
void TestSettingsStore::processesSavingAtOnceLoseNothing()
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
        QCOMPARE(store.read(key, {}), QString::number(saves - 1));
    }
}

void TestSettingsStore::damagedFile_data()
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
        << QByteArray("[Setting]\nShosho=4sha5nyu\nHenhou=\"Pe") << "Pe";
}

// A damaged file never crashes anything: what can be read is used, the rest
// counts as absent, and the next save writes a sound file.
void TestSettingsStore::damagedFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, henhou);

    writeFile(m_path, file);
    SettingsStore store(m_path);
    QCOMPARE(store.read(QStringLiteral("Henhou"), QStringLiteral("none")), henhou);
    QCOMPARE(store.top(QStringLiteral("100"), m_numbers), 100);

    QVERIFY(store.save(QStringLiteral("Shosho"), QStringLiteral("Kirisute")));
    QCOMPARE(store.rounding(), RoundingRule::Truncate);
    QCOMPARE(store.read(QStringLiteral("Henhou"), QStringLiteral("none")), henhou);
    QSettings check(m_path, QSettings::IniFormat);
    QCOMPARE(check.status(), QSettings::NoError);
}

void TestSettingsStore::fileThatIsAFolder()
{
    QVERIFY(QDir().mkpath(m_path));
    SettingsStore store(m_path);
    QCOMPARE(store.read(QStringLiteral("Henhou"), QStringLiteral("Wari")), QStringLiteral("Wari"));
    QCOMPARE(store.method(), DiscountMethod::Tenths);
    QCOMPARE(store.top(QStringLiteral("300"), m_numbers), 300);
    QVERIFY(!store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    QCOMPARE(store.method(), DiscountMethod::Tenths);
    QVERIFY(QFileInfo(m_path).isDir());
}

// Tests run as root, which ignores permissions; a plain file where the folder
// should be is a settings folder that cannot be written by anyone.
void TestSettingsStore::settingsFolderThatIsAPlainFile()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    writeFile(m_dir->filePath(QStringLiteral("placeholder")), "not a folder");
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("placeholder")), folder));

    SettingsStore store(m_path);
    QVERIFY(!store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    store.saveRounding(RoundingRule::Truncate);
    store.savePosition(10, 20);
    QCOMPARE(store.read(QStringLiteral("Henhou"), QStringLiteral("Wari")), QStringLiteral("Wari"));
    QCOMPARE(store.method(), DiscountMethod::Tenths);
    QCOMPARE(store.rounding(), RoundingRule::HalfUp);
    QCOMPARE(store.top(QStringLiteral("300"), m_numbers), 300);
    QCOMPARE(fileContents(folder), QByteArray("not a folder"));
}

void TestSettingsStore::staleLockFromAKilledProcessDoesNotBlockSaves()
{
    // A lock naming a process that has ended, as a save killed with SIGKILL
    // leaves behind.
    const pid_t ended = endedProcessId();
    QVERIFY(ended > 0);
    qint64 pid = 0;
    QString hostname;
    QString application;
    {
        QLockFile probe(m_dir->filePath(QStringLiteral("probe.lock")));
        QVERIFY(probe.lock());
        QVERIFY(probe.getLockInfo(&pid, &hostname, &application));
    }
    writeFile(m_path + QStringLiteral(".lock"), QByteArray::number(ended) + '\n' +
                                                    application.toUtf8() + '\n' +
                                                    hostname.toUtf8() + '\n');

    SettingsStore store(m_path);
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    QCOMPARE(store.method(), DiscountMethod::PerCent);
    QVERIFY(!QFileInfo::exists(m_path + QStringLiteral(".lock")));
}

// Private copies left in the temporary folder by a killed process are cleared
// by the next save; those of running processes are not touched.
void TestSettingsStore::copiesLeftByAKilledProcessAreCleared()
{
    const QString temporary = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporary));
    const TemporaryFolderOverride override(temporary);

    const QString ended = QString::number(endedProcessId());
    const QString running = QString::number(QCoreApplication::applicationPid());
    const QString parent = QString::number(::getppid());
    const QStringList debris = {
        QStringLiteral("velkor-settings-%1-aB3xYz.conf").arg(ended),
        QStringLiteral("velkor-settings-%1-aB3xYz.conf.lock").arg(ended),
        QStringLiteral("velkor-settings-%1-aB3xYz.conf.Qw12Er").arg(ended),
    };
    const QStringList kept = {
        QStringLiteral("other-program.conf"),
        QStringLiteral("velkor-settings-%1-cD4eFg.conf").arg(parent),
        QStringLiteral("velkor-settings-%1-hI5jKl.conf").arg(running),
        QStringLiteral("velkor-settings-notapid.conf"),
    };
    for (const QString &name : debris + kept) {
        writeFile(temporary + u'/' + name, "[Setting]\n");
    }

    SettingsStore store(m_path);
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(QDir(temporary).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// Reads and saves go through private copies in the temporary folder; without
// one the store falls back on QSettings alone and must still work.
void TestSettingsStore::worksWithoutAUsableTemporaryFolder()
{
    const TemporaryFolderOverride override(m_dir->filePath(QStringLiteral("missing")));

    writeFile(m_path, "[Setting]\nShosho=Kirisute\n");
    SettingsStore store(m_path);
    QCOMPARE(store.rounding(), RoundingRule::Truncate);
    QVERIFY(store.save(QStringLiteral("Henhou"), QStringLiteral("Per")));
    QCOMPARE(store.method(), DiscountMethod::PerCent);
    QCOMPARE(fileContents(m_path), QByteArray("[Setting]\nHenhou=Per\nShosho=Kirisute\n"));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
