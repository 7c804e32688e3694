/*
 * Checks IniFile, the INI reader, in five groups: table-driven rules for how raw bytes become
 * sections, keys and values; loading from missing or odd paths; the Count/ItemN string-list form;
 * the Windows-1252 code-page functions; and limits on noise, very large files and very large
 * counts. Each rules row is parsed with IniFile::parse and then looked up once. Each stringList
 * row is placed under one fixed section header. Files read with IniFile::load are written into
 * temporary directories, which are deleted when each test ends.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/ini/inifile.h"

class TstIni : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void missingFileIsEmpty();
    void stringList_data();
    void stringList();
    void codePage();
    void binaryAndHugeFiles();
};

// bytes of a file, section and key looked up, expected value ("<none>": missing)
void TstIni::rules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString none = QStringLiteral("<none>");

    QTest::newRow("trimmed") << QByteArray("[S]\r\n  k  =   value  \r\n") << "S"
                             << "k"
                             << "value";
    QTest::newRow("tabs trimmed") << QByteArray("[S]\nk=\tv\t\n") << "S"
                                  << "k"
                                  << "v";
    // A value loses quotes only as one matching pair around the whole trimmed value, and the
    // inside keeps its blanks. The next rows show that a doubled pair loses only the outer quotes,
    // while mismatched quotes, a lone quote and a quote at one end stay.
    QTest::newRow("double quotes") << QByteArray("[S]\nk=\" a b \"\n") << "S"
                                   << "k"
                                   << " a b ";
    QTest::newRow("single quotes") << QByteArray("[S]\nk='Hilfe'\n") << "S"
                                   << "k"
                                   << "Hilfe";
    QTest::newRow("quotes after trim") << QByteArray("[S]\nk=  \"x\"  \n") << "S"
                                       << "k"
                                       << "x";
    QTest::newRow("only one pair") << QByteArray("[S]\nk=\"\"x\"\"\n") << "S"
                                   << "k"
                                   << "\"x\"";
    QTest::newRow("unmatched quotes") << QByteArray("[S]\nk=\"x'\n") << "S"
                                      << "k"
                                      << "\"x'";
    QTest::newRow("lone quote") << QByteArray("[S]\nk=\"\n") << "S"
                                << "k"
                                << "\"";
    QTest::newRow("quote inside") << QByteArray("[S]\nk=erstellen'\n") << "S"
                                  << "k"
                                  << "erstellen'";
    // Key and section names match regardless of case, and blanks inside the brackets are cut.
    QTest::newRow("key case") << QByteArray("[S]\nBtn_Hilfe_CAPTION=Hilfe\n") << "S"
                              << "btn_hilfe_caption"
                              << "Hilfe";
    QTest::newRow("section case") << QByteArray("[mAiN]\nk=v\n") << "MAIN"
                                  << "k"
                                  << "v";
    QTest::newRow("section blanks") << QByteArray("[ Main ]\nk=v\n") << "Main"
                                    << "k"
                                    << "v";
    // For a repeated key the first occurrence wins. A repeated section adds its new keys to the
    // first one but does not override its existing keys, so a stays 1 and b=3 is added.
    QTest::newRow("first key wins") << QByteArray("[S]\nk=1\nK=2\n") << "S"
                                    << "k"
                                    << "1";
    QTest::newRow("repeated section merges") << QByteArray("[S]\na=1\n[T]\n[s]\na=2\nb=3\n") << "S"
                                             << "b"
                                             << "3";
    QTest::newRow("repeated section first wins") << QByteArray("[S]\na=1\n[s]\na=2\n") << "S"
                                                 << "a"
                                                 << "1";
    // Only the first '=' splits the key from the value.
    QTest::newRow("equals in value") << QByteArray("[S]\nk=a=b\n") << "S"
                                     << "k"
                                     << "a=b";
    QTest::newRow("empty value") << QByteArray("[S]\nk=\n") << "S"
                                 << "k"
                                 << "";
    // Lines with no '=', an empty key or control bytes are skipped without ending the section.
    QTest::newRow("garbage skipped") << QByteArray("[S]\ngarbage\n=nokey\n\x01\x02\nk=v\n") << "S"
                                     << "k"
                                     << "v";
    // A line starting with ';' is a comment, so not even the key ";k" exists.
    QTest::newRow("comment") << QByteArray("[S]\n;k=commented\n") << "S"
                             << ";k" << none;
    // A key before any header is not found in the section that follows.
    QTest::newRow("before first section") << QByteArray("k=v\n[S]\n") << "S"
                                          << "k" << none;
    QTest::newRow("other section") << QByteArray("[S]\nk=v\n[T]\n") << "T"
                                   << "k" << none;
    // An unclosed header line is ignored, and following keys stay in the current section.
    QTest::newRow("broken header keeps section") << QByteArray("[S]\n[broken\nk=v\n") << "S"
                                                 << "k"
                                                 << "v";
    // A lone CR also ends a line.
    QTest::newRow("lone CR") << QByteArray("[S]\rk=v\rj=w") << "S"
                             << "j"
                             << "w";
    QTest::newRow("no final newline") << QByteArray("[S]\nk=v") << "S"
                                      << "k"
                                      << "v";
    // Bytes without a BOM are read as Windows-1252, including the 0x80 to 0x9F range, for values
    // and section names alike.
    QTest::newRow("cp1252") << QByteArray(
        "[S]\nk=\xfc\xe4\xf6\xdf\xc4\xd6\xdc \x80 \xe9\xe8\xe7\xf1\xbf\xa1\n")
                            << "S"
                            << "k" << QString::fromUtf8("üäößÄÖÜ € éèçñ¿¡");
    QTest::newRow("cp1252 key") << QByteArray("[\xdc"
                                              "bersicht]\nk=v\n")
                                << QString::fromUtf8("übersicht") << "k"
                                << "v";
    // A UTF-8 BOM switches to UTF-8, and the UTF-16 little-endian BOM FF FE switches to UTF-16.
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[S]\nk=\xc3\xbc\xe2\x82\xac\n") << "S"
                               << "k" << QString::fromUtf8("ü€");
    // The literal holds NUL bytes, so its length comes from sizeof minus the terminator rather
    // than strlen, which would stop at the first zero.
    static const char utf16[] = "\xFF\xFE[\0S\0]\0\n\0k\0=\0\xFC\0\n\0";
    QTest::newRow("utf-16 bom") << QByteArray(utf16, sizeof utf16 - 1) << "S"
                                << "k" << QString::fromUtf8("ü");
}

void TstIni::rules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const IniFile ini = IniFile::parse(bytes);
    const auto v = ini.value(section, key);
    // A missing key must give an empty optional and make readString fall back to the given
    // default. A found value is compared exactly, so an empty value is not the same as a missing
    // one.
    if (expected == QLatin1String("<none>")) {
        QVERIFY2(!v, qPrintable(v.value_or(QString())));
        QCOMPARE(ini.readString(section, key, QStringLiteral("def")), QStringLiteral("def"));
    } else {
        QVERIFY(v.has_value());
        QCOMPARE(*v, expected);
    }
}

// load gives an empty IniFile, not an error, for a missing file, a directory and an empty path. A
// real file is then looked up case-insensitively, while sections() keeps the name as written.
void TstIni::missingFileIsEmpty()
{
    QTemporaryDir dir;
    QVERIFY(IniFile::load(dir.filePath(QStringLiteral("nope.ini"))).isEmpty());
    QVERIFY(IniFile::load(dir.path()).isEmpty()); // a folder, not a file
    QVERIFY(IniFile::load(QString()).isEmpty());

    QFile f(dir.filePath(QStringLiteral("a.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Main]\nbtn_hilfe_Caption=Help\n");
    f.close();
    const IniFile ini = IniFile::load(f.fileName());
    QCOMPARE(ini.readString(QStringLiteral("main"), QStringLiteral("BTN_HILFE_CAPTION")),
             QStringLiteral("Help"));
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("Main")});
}

// section text, expected lines ("<unchanged>": no list)
void TstIni::stringList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QStringList unchanged{QStringLiteral("<unchanged>")};
    QTest::newRow("two") << QByteArray("Count=2\nItem0=Alle Rechnungen\nItem1=j\xfcnger\n")
                         << QStringList{"Alle Rechnungen", QString::fromUtf8("jünger")};
    QTest::newRow("one") << QByteArray("Count=1\nItem0=Nur eine\nItem1=zwei\n") << QStringList{"Nur eine"};
    QTest::newRow("items as they are")
        << QByteArray("Count=2\nItem0= a \nItem1=\"q\"\n") << QStringList{" a ", "\"q\""};
    QTest::newRow("missing item empty") << QByteArray("Count=2\nItem1=b\n") << QStringList{"", "b"};
    QTest::newRow("count blanks") << QByteArray("count = 1 \nitem0=x\n") << QStringList{"x"};
    QTest::newRow("zero") << QByteArray("Count=0\nItem0=x\n") << unchanged;
    QTest::newRow("negative") << QByteArray("Count=-3\nItem0=x\n") << unchanged;
    QTest::newRow("not a number") << QByteArray("Count=zwei\nItem0=x\n") << unchanged;
    QTest::newRow("missing") << QByteArray("Item0=x\n") << unchanged;
}

void TstIni::stringList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    const IniFile ini = IniFile::parse("[Main.rg_anzeige_re_Items]\n" + bytes);
    const auto l = ini.readStringList(QStringLiteral("Main.rg_anzeige_re_Items"));
    // "<unchanged>" expects an empty optional, which lets a caller keep its own list.
    if (expected == QStringList{QStringLiteral("<unchanged>")})
        QVERIFY(!l);
    else
        QCOMPARE(l.value_or(QStringList{"<unchanged>"}), expected);
}

void TstIni::codePage()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // All 256 bytes must decode to 256 characters with no U+FFFD. Undefined bytes map to the code
    // point of equal value (0x81 becomes U+0081), so encoding gives back the same bytes.
    const QString s = decodeCp1252(all);
    QCOMPARE(s.size(), 256);
    QCOMPARE(s.at(0x80), QChar(0x20AC));
    QCOMPARE(s.at(0x9F), QChar(0x0178));
    QCOMPARE(s.at(0x81), QChar(0x81)); // undefined bytes as Windows maps them
    QVERIFY(!s.contains(QChar(0xFFFD)));
    // Starts false, so the check below shows that encodeCp1252 set it.
    bool lossless = false;
    QCOMPARE(encodeCp1252(s, &lossless), all);
    QVERIFY(lossless);
    // The strict decoder refuses an undefined byte such as 0x8D instead of mapping it.
    QVERIFY(!decodeCp1252Strict(QByteArray("a\x8d"), nullptr));
    QString out;
    QVERIFY(decodeCp1252Strict(QByteArray("\x80\xe4"), &out));
    QCOMPARE(out, QString::fromUtf8("€ä"));
    // Ω has no Windows-1252 byte, so lossless must be cleared.
    encodeCp1252(QString::fromUtf8("Ω"), &lossless);
    QVERIFY(!lossless);
}

void TstIni::binaryAndHugeFiles()
{
    // A fixed seed gives the same 4 MiB of noise on every run, so a failure can be reproduced.
    QRandomGenerator rng(4711);
    QByteArray noise(4 * 1024 * 1024, Qt::Uninitialized);
    for (char &c : noise)
        c = char(rng.bounded(256));
    // The newline before "[S]" starts a fresh line, so the section after the noise is still
    // parsed.
    const IniFile fromNoise = IniFile::parse(noise + "\n[S]\nk=v\n");
    QCOMPARE(fromNoise.readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));

    // Only the first kMaxBytes of a file are read.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("huge.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[S]\nfirst=1\n");
    const QByteArray filler(1024 * 1024, 'x');
    // Writes kMaxBytes / 1 MiB + 1 blocks of 1 MiB, so the file exceeds kMaxBytes and "last=2"
    // lies past the cut. If kMaxBytes were 8 MiB, n would run from 0 to 8 and write 9 MiB.
    for (qint64 n = 0; n <= IniFile::kMaxBytes / filler.size(); ++n)
        f.write(filler);
    f.write("\nlast=2\n");
    f.close();
    const IniFile huge = IniFile::load(f.fileName());
    // first=1 lies inside the limit and is still read, so an oversized file is cut short, not
    // rejected.
    QCOMPARE(huge.readString(QStringLiteral("S"), QStringLiteral("first")), QStringLiteral("1"));
    QVERIFY(!huge.hasKey(QStringLiteral("S"), QStringLiteral("last")));

    // An absurd Count is bounded.
    const auto l = IniFile::parse("[L]\nCount=2000000000\nItem0=a\n").readStringList(QStringLiteral("L"));
    QVERIFY(l);
    QCOMPARE(l->size(), IniFile::kMaxListCount);
    QCOMPARE(l->first(), QStringLiteral("a"));
}

QTEST_GUILESS_MAIN(TstIni)
#include "tst_ini.moc"
