// Picture references, fitting and the file-choice rule, on real files.
#include "services/u_global.h"
#include "masterdata/u_bilder.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

// Tests the picture helpers in a throw-away folder: m_dir is removed on destruction, and the
// program folder inside it holds a picture archive.
class TstBilder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The program folder keeps a trailing slash, so expected paths are built by plain
    // concatenation.
    QString m_prog;

    // Writes a plain red picture of b×h pixels; only its size matters.
    void speichern(const QString &pfad, int b, int h)
    {
        QImage i(b, h, QImage::Format_RGB32);
        i.fill(Qt::red);
        QVERIFY(i.save(pfad));
    }

private slots:
    void initTestCase()
    {
        m_prog = m_dir.path() + QStringLiteral("/Prog/");
        QVERIFY(QDir().mkpath(m_prog + QStringLiteral("BilderArchiv")));
        // Bilderordner() follows the program folder set here, and cleanupTestCase resets it.
        setProgrammordner(m_prog);
        // One picture exists only in the archive and one only outside the program folder. The .jpg
        // written next holds text rather than an image.
        speichern(m_prog + QStringLiteral("BilderArchiv/nur_im_ordner.png"), 200, 100);
        speichern(m_dir.path() + QStringLiteral("/absolut.bmp"), 520, 160);
        QFile kaputt(m_prog + QStringLiteral("BilderArchiv/kaputt.jpg"));
        QVERIFY(kaputt.open(QIODevice::WriteOnly));
        kaputt.write("kein Bild");
    }
    void cleanupTestCase() { setProgrammordner(QString()); }

    // The box is 260×160. A picture that fits keeps its size; a larger one is scaled by the
    // smaller of 260/width and 160/height and marked stretched.
    void einpassen_data()
    {
        QTest::addColumn<QSize>("bild");
        QTest::addColumn<QSize>("gezeigt");
        QTest::addColumn<bool>("gestreckt");
        QTest::newRow("passt") << QSize(200, 100) << QSize(200, 100) << false;
        QTest::newRow("genau") << QSize(260, 160) << QSize(260, 160) << false;
        // 260/520 = 0.5 beats 160/160 = 1, which gives 260×80.
        QTest::newRow("breit") << QSize(520, 160) << QSize(260, 80) << true;
        // 160/400 = 0.4 beats 260/100 = 2.6, which gives 40×160.
        QTest::newRow("hoch") << QSize(100, 400) << QSize(40, 160) << true;
        // Half values round to the even neighbour: 80.5 goes down to 80 and 81.5 up to 82.
        QTest::newRow("halb auf gerade ab") << QSize(520, 161) << QSize(260, 80) << true;  // 80.5
        QTest::newRow("halb auf gerade auf") << QSize(520, 163) << QSize(260, 82) << true; // 81.5
        // A picture scaled to fill the box exactly still counts as stretched; only one that
        // already fits does not.
        QTest::newRow("gleiches Verhältnis") << QSize(520, 320) << QSize(260, 160) << true;
    }
    void einpassen()
    {
        QFETCH(QSize, bild);
        QFETCH(QSize, gezeigt);
        QFETCH(bool, gestreckt);
        const TBildmass m = BildEinpassen(bild.width(), bild.height(), 260, 160);
        QCOMPARE(QSize(m.breite, m.hoehe), gezeigt);
        QCOMPARE(m.gestreckt, gestreckt);
    }

    // A reference resolves to the file in the picture folder, with quotes around it, or only a
    // trailing one, stripped. Empty, blank or missing references resolve to an empty string.
    void aufloesen_data()
    {
        QTest::addColumn<QString>("referenz");
        QTest::addColumn<QString>("datei");
        const QString ordner = QStringLiteral("BilderArchiv/nur_im_ordner.png");
        QTest::newRow("bloßer Name") << "nur_im_ordner.png" << ordner;
        QTest::newRow("in Anführungszeichen") << "\"nur_im_ordner.png\"" << ordner;
        QTest::newRow("nur hinten") << "nur_im_ordner.png\"" << ordner;
        QTest::newRow("leer") << ""
                              << "";
        QTest::newRow("blank") << "  "
                               << "";
        QTest::newRow("fehlt") << "gibtsnicht.png"
                               << "";
    }
    void aufloesen()
    {
        QFETCH(QString, referenz);
        QFETCH(QString, datei);
        QCOMPARE(BildpfadAufloesen(referenz, Bilderordner()), datei.isEmpty() ? QString() : m_prog + datei);
        const QString absolut = m_dir.path() + QStringLiteral("/absolut.bmp");
        // A quoted absolute path resolves to itself.
        QCOMPARE(BildpfadAufloesen(QLatin1Char('"') + absolut + QLatin1Char('"'), Bilderordner()), absolut);
    }

    // A chosen file inside the picture folder is stored as a bare name, any other as its full
    // path.
    void dateiwahl()
    {
        QCOMPARE(BildpfadFuerDatei(m_prog + QStringLiteral("BilderArchiv/nur_im_ordner.png"), Bilderordner()),
                 QStringLiteral("nur_im_ordner.png"));
        const QString fremd = m_dir.path() + QStringLiteral("/absolut.bmp");
        QCOMPARE(BildpfadFuerDatei(fremd, Bilderordner()), fremd);
        // the same folder spelt in other case is another text: the full path, which still resolves
        const QString anders = m_prog + QStringLiteral("bilderarchiv/nur_im_ordner.png");
        QVERIFY(QDir().mkpath(m_prog + QStringLiteral("bilderarchiv")));
        QVERIFY(QFile::copy(m_prog + QStringLiteral("BilderArchiv/nur_im_ordner.png"), anders));
        // The comparison is by text, so the differently cased folder yields the full path.
        QCOMPARE(BildpfadFuerDatei(anders, Bilderordner()), anders);
        // Resolving the stored value gives the file back, so the full path stays usable.
        QCOMPARE(BildpfadAufloesen(BildpfadFuerDatei(anders, Bilderordner()), Bilderordner()), anders);
    }

    void laden()
    {
        QLabel box;
        // For a picture that fits, the label takes the picture's own size and does not scale.
        BildLaden(QStringLiteral("nur_im_ordner.png"), &box, 260, 160);
        QCOMPARE(box.size(), QSize(200, 100));
        QVERIFY(!box.hasScaledContents());
        QVERIFY(!box.pixmap().isNull());
        // An absolute path loads too, and 520×160 is scaled into 260×80.
        BildLaden(m_dir.path() + QStringLiteral("/absolut.bmp"), &box, 260, 160);
        QCOMPARE(box.size(), QSize(260, 80));
        QVERIFY(box.hasScaledContents());
        // unreadable, empty, no room: an empty box, no complaint
        for (const QString &r :
             {QStringLiteral("kaputt.jpg"), QString(), QStringLiteral("nur_im_ordner.png")}) {
            // Only the third reference starts with 'n', so it alone gets width 0. The broken file
            // and the empty reference get the full 260.
            BildLaden(r, &box, r.startsWith(QLatin1Char('n')) ? 0 : 260, 160);
            QVERIFY(box.pixmap().isNull());
            QCOMPARE(box.size(), QSize(0, 0));
        }
    }

    // Checks the pictures shipped under install/BilderArchiv of the source folder named by
    // TVX_SOURCE_DIR. There must be at least three, each readable by Qt and under 64 KiB.
    void mitgelieferteBilder()
    {
        // With the variable unset, the path starts at /install.
        const QString quelle =
            qEnvironmentVariable("TVX_SOURCE_DIR") + QStringLiteral("/install/BilderArchiv");
        const QStringList dateien = QDir(quelle).entryList(QDir::Files);
        QVERIFY(dateien.size() >= 3);
        for (const QString &d : dateien) {
            QImageReader r(quelle + QLatin1Char('/') + d);
            QVERIFY2(r.canRead(), qPrintable(d));
            // Each file must be smaller than 64 * 1024 = 65536 bytes.
            QVERIFY(QFileInfo(quelle + QLatin1Char('/') + d).size() < 64 * 1024);
        }
    }
};

QTEST_MAIN(TstBilder)
#include "tst_bilder.moc"
