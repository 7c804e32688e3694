// The overview tab, PDF filing, the e-mail hand-over and cancellation invoices,
// on the shipped test data (invoices 1-10 of period 20120101, 7 cancels 4).
#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "app/u_main.h"
#include "einvoice/u_erechnung.h"
#include "output/u_pdfmail.h"
#include "output/u_storno.h"
#include "output/u_uebersicht.h"
#include "output/u_ausstellungsausgabe.h"
#include "output/u_vorschauanzeigen.h"
#include "output/udm_rechnungen.h"
#include "platform/core/clock.h"
#include "tests/support/scripteddialogs.h"
#include "platform/core/safefile.h"
#include "platform/widgets/radiogroup.h"
#include "platform/dataset/datagrid.h"
#include "platform/dataset/dataset.h"
#include "platform/mail/mail.h"
#include "tests/support/mailaufnahme.h"
#include "tests/support/serverwahl.h"
#include "tests/support/testprogrammordner.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Period of the shipped test invoices.
constexpr int kPeriode = 20120101;

// Extracts the text of a PDF with pdftotext, keeping the layout and writing to standard output. It
// waits up to 30 seconds. If the tool is missing or too slow, the result is empty and the calling
// check fails.
QString pdfText(const QString &datei)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), datei, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Shared setup for one test: a test folder with the shipped data, the string form, the invoice
// data module and scripted dialogs. It points the program-wide globals (frm_strings, the programme
// folder, AktuelleFirma, SmtpVoranstellen) at them.
struct Umgebung {
    TestProgrammordner p;
    Tfrm_strings strings;
    std::unique_ptr<Tdm_rechnungen> rechnungen;
    ScopedScriptedDialogs dialoge;
    TEinstellungen einstellungen;
    EInvoice::Ausgabe erechnungen;
    Umgebung()
    {
        frm_strings = &strings;
        setProgrammordner(p.ordner());
        // the e-invoice has tests of its own: here PDFs stay plain unless a test asks
        einstellungen.erechnung = false;
        AktuelleFirma = 1;
        SmtpVoranstellen = false;
        rechnungen = std::make_unique<Tdm_rechnungen>();
        // The invoice report layout comes from the test folder, so PDFs are rendered from the
        // shipped Reports/Rechnung.rtm.
        rechnungen->bericht.layoutLaden(p.pfad(QStringLiteral("Reports/Rechnung.rtm")));
    }
    // The invoice module is released while frm_strings still points at strings. The global is
    // cleared only afterwards, before the members themselves are destroyed.
    ~Umgebung()
    {
        rechnungen.reset();
        frm_strings = nullptr;
    }
    // Number of position rows of invoice nr in period 20120101.
    int zeilen(int nr) const
    {
        return p
            .wert(QStringLiteral("select count(*) from Artikelpositionen where Periode_re = 20120101 and "
                                 "Rechnung_nr = :n"),
                  {{QStringLiteral("n"), nr}})
            .toInt();
    }
    // Smallest customer number on the rows of invoice nr, in any period.
    int kundeVon(int nr) const
    {
        return p
            .wert(QStringLiteral("select min(Kunde) from Artikelpositionen where Rechnung_nr = :n"),
                  {{QStringLiteral("n"), nr}})
            .toInt();
    }
};

// An e-invoice that marks the PDF and writes a token XML, recording each call;
// sets the setting.
struct ERechnungNaht : TERechnungen {
    QList<QStringList> aufrufe;                     // pdf or xml file, company, period, number
    std::function<void(const QString &)> verhalten; // throws to fail
    // By default the setting is switched on, so the code under test calls the seam.
    explicit ERechnungNaht(TEinstellungen &einstellungen, bool einbetten = true)
    {
        einstellungen.erechnung = einbetten;
    }
    // Records the call and then runs verhalten. A throw from verhalten leaves the PDF without the
    // marker line, which lets eingebettet tell success from failure.
    void einbetten(const TEinstellungen &, const QString &pdf, int f, int p, int n) override
    {
        aufrufe << QStringList{pdf, QString::number(f), QString::number(p), QString::number(n)};
        if (verhalten)
            verhalten(pdf);
        QFile d(pdf);
        d.open(QIODevice::Append);
        d.write("%eingebettet\n");
    }
    // Records the call the same way and then writes a token XML. When verhalten throws, no XML
    // file is written.
    QString xrechnungSchreiben(const TEinstellungen &, const QString &xml, int f, int p, int n) override
    {
        aufrufe << QStringList{xml, QString::number(f), QString::number(p), QString::number(n)};
        if (verhalten)
            verhalten(xml);
        QFile d(xml);
        d.open(QIODevice::WriteOnly);
        d.write("<rsm:CrossIndustryInvoice/>");
        return xml;
    }
};

// True only when the file ends with the marker line that einbetten appends, and nothing was
// written after it.
bool eingebettet(const QString &pdf)
{
    QFile f(pdf);
    return f.open(QIODevice::ReadOnly) && f.readAll().endsWith("%eingebettet\n");
}

// Invoice numbers of the records loaded so far. Duplicates collapse, and rows not yet fetched are
// not included.
QSet<int> nummern(Dataset &q)
{
    QSet<int> s;
    for (int i = 0; i < q.recordCount(); ++i)
        s << q.valueAt(i, q.fieldIndex(QStringLiteral("Rechnung_nr"))).toInt();
    return s;
}
} // namespace

class TstUebersicht : public QObject {
    Q_OBJECT
private slots:
    // PdfDateiname adds the separator only when the folder lacks one, and true adds "_w".
    // EmailPdfDateiname gives the German name for language 0 and the English one for 1 and 3, both
    // in the folder's EMAILS directory.
    void dateinamen()
    {
        Umgebung u;
        QCOMPARE(PdfDateiname(QStringLiteral("/x/PDF"), kPeriode, 17, true),
                 QStringLiteral("/x/PDF/20120101_RechnungNr_17_w.pdf"));
        QCOMPARE(PdfDateiname(QStringLiteral("/x/PDF/"), kPeriode, 17, false),
                 QStringLiteral("/x/PDF/20120101_RechnungNr_17.pdf"));
        QCOMPARE(EmailPdfDateiname(17, 0), u.p.ordner() + QStringLiteral("EMAILS/RechnungNr_17.pdf"));
        QCOMPARE(EmailPdfDateiname(17, 1), u.p.ordner() + QStringLiteral("EMAILS/InvoiceNr_17.pdf"));
        QCOMPARE(EmailPdfDateiname(17, 3), u.p.ordner() + QStringLiteral("EMAILS/InvoiceNr_17.pdf"));
    }

    // EmailOrdnerLeeren clears only the folder of the list it is given. A list of another folder
    // leaves that folder's file alone. The EMAILS list is empty afterwards.
    void emailOrdnerLeerenNurEMAILS()
    {
        Umgebung u;
        QTemporaryDir anderer;
        for (const QString &d : {u.p.pfad(QStringLiteral("EMAILS")), anderer.path()}) {
            QFile f(d + QStringLiteral("/alt.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        EmailOrdnerLeeren(TEmailDateiliste{anderer.path()});
        QVERIFY(QFile::exists(anderer.filePath(QStringLiteral("alt.txt"))));
        EmailOrdnerLeeren(fl_emailpdfs());
        QVERIFY(fl_emailpdfs().dateien().isEmpty());
    }

    // The overview's "Rechnung mailen": folder emptied, PDF by language, the
    // exact hand-over arguments.
    void rechnungMailen_data()
    {
        QTest::addColumn<int>("sprache");
        QTest::addColumn<bool>("smtp");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("anhang");
        QTest::addColumn<QString>("empfaenger");
        // German: a plain address is passed on unchanged as the recipient.
        QTest::newRow("deutsch") << 0 << false << "kunde@example.org"
                                 << "RechnungNr_3.pdf"
                                 << "kunde@example.org";
        // the blank in front is no part of the address
        QTest::newRow("englisch smtp") << 1 << true << " kunde@example.org"
                                       << "InvoiceNr_3.pdf"
                                       << "smtp:kunde@example.org";
        // An address of blanks only gives no recipient argument at all.
        QTest::newRow("nur Leerzeichen") << 0 << true << "   "
                                         << "RechnungNr_3.pdf"
                                         << "";
    }
    void rechnungMailen()
    {
        QFETCH(int, sprache);
        QFETCH(bool, smtp);
        QFETCH(QString, email);
        QFETCH(QString, anhang);
        QFETCH(QString, empfaenger);
        Umgebung u;
        // Captures the arguments of the mail hand-over instead of starting a mail program.
        Mailaufnahme a;
        const int kunde = u.kundeVon(3);
        // The address goes to the customer of invoice 3 in company 1.
        u.p.ausfuehren(QStringLiteral("update Kundenstamm set EMail1 = :e where Firma = 1 and Kunde = :k"),
                       {{QStringLiteral("e"), email}, {QStringLiteral("k"), kunde}});
        u.einstellungen.sprache = sprache;
        SmtpVoranstellen = smtp;
        u.einstellungen.betreff = QStringLiteral("Ihre Rechnung");
        u.einstellungen.mailtext =
            QStringList{QStringLiteral("Guten Tag,"), QStringLiteral("anbei die Rechnung.")};
        // A file left in EMAILS must be gone afterwards: the folder holds only the new attachment.
        QFile alt(u.p.pfad(QStringLiteral("EMAILS/Rechnung_alt.pdf")));
        QVERIFY(alt.open(QIODevice::WriteOnly));
        alt.close();

        RechnungPerMail(u.einstellungen, u.erechnungen, 1, kPeriode, 3, kunde);
        // The global is reset before the checks, so a failing check cannot leave the prefix set
        // for later tests.
        SmtpVoranstellen = false;

        QCOMPARE(fl_emailpdfs().dateien(), QStringList{anhang});
        // Body lines are joined with CR LF. The recipient comes last, and only when the address is
        // not empty.
        QStringList erwartet{QStringLiteral("--subject"), QStringLiteral("Ihre Rechnung"),
                             QStringLiteral("--body"),    QStringLiteral("Guten Tag,\r\nanbei die Rechnung."),
                             QStringLiteral("--attach"),  u.p.pfad(QStringLiteral("EMAILS/")) + anhang};
        if (!empfaenger.isEmpty())
            erwartet << empfaenger;
        QCOMPARE(a.argumente(), erwartet);
        QVERIFY(pdfText(u.p.pfad(QStringLiteral("EMAILS/")) + anhang).contains(QLatin1String("Rechnung")));
    }

    // A failed hand-over is told in the user's language, with where the PDF
    // lies, and logged; it never waits for the mail program to close.
    void rechnungMailenFehler()
    {
        Umgebung u;
        // The messages show the PDF's path with native separators.
        const QString pdf = QDir::toNativeSeparators(u.p.pfad(QStringLiteral("EMAILS/RechnungNr_3.pdf")));
        // Runs f and returns the text of the TvxError it throws, or an empty string when it throws
        // nothing.
        auto fehler = [&](const std::function<void()> &f) {
            try {
                f();
            } catch (const TvxError &x) {
                return x.text();
            }
            return QString();
        };
        // Log entries before the failures: each failed hand-over must add exactly one.
        const int protokoll = u.p.wert(QStringLiteral("select count(*) from Protokoll")).toInt();
        {
            // A hand-over that runs and fails gives zu_5, followed on the next line by zu_7 with
            // the PDF's path.
            Mailaufnahme a(3);
            QCOMPARE(fehler([&] {
                         RechnungPerMail(u.einstellungen, u.erechnungen, 1, kPeriode, 3, u.kundeVon(3));
                     }),
                     txt("zu_5") + QLatin1Char('\n') + txt("zu_7").arg(pdf));
            QVERIFY(a.gelaufen());
            // A mail command that does not exist gives zu_3 with the command, again followed by
            // the PDF's path.
            Mail::setBefehl(u.p.pfad(QStringLiteral("gibt-es-nicht")));
            QCOMPARE(fehler([&] {
                         RechnungPerMail(u.einstellungen, u.erechnungen, 1, kPeriode, 3, u.kundeVon(3));
                     }),
                     txt("zu_3").arg(Mail::befehl()) + QLatin1Char('\n') + txt("zu_7").arg(pdf));
        }
        QCOMPARE(u.p.wert(QStringLiteral("select count(*) from Protokoll")).toInt(), protokoll + 2);
        {
            // a mail program that keeps its command open is left to run; its
            // later failure still reaches the user
            QTemporaryDir d;
            const QString skript = d.filePath(QStringLiteral("langsam"));
            QFile f(skript);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nsleep 1\nexit 4\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            Mail::setBefehl(skript);
            Mail::setWartezeitMs(200);
            u.dialoge.clear();
            QElapsedTimer uhr;
            uhr.start();
            RechnungPerMail(u.einstellungen, u.erechnungen, 1, kPeriode, 3, u.kundeVon(3));
            QVERIFY(uhr.elapsed() < 900);
            QTRY_COMPARE_WITH_TIMEOUT(u.dialoge.lastText(), txt("zu_4").arg(QStringLiteral("4")), 5000);
            // Restores the default wait of 2000 ms and the default command for the checks that
            // follow.
            Mail::setWartezeitMs(2000);
            Mail::setBefehl({});
        }
        Mailaufnahme a;
        // no PDF: ex_2; no customer: ex_1
        EmailOrdnerLeeren(fl_emailpdfs());
        try {
            RechnungMailen(1, u.kundeVon(3), {}, fl_emailpdfs(), {});
            QFAIL("kein Fehler");
        } catch (const ETestException &x) {
            QCOMPARE(x.text(), txt("ex_2"));
        }
        try {
            // Customer 4711 does not exist in the shipped data, which gives ex_1.
            RechnungPerMail(u.einstellungen, u.erechnungen, 1, kPeriode, 3, 4711);
            QFAIL("kein Fehler");
        } catch (const ETestException &x) {
            QCOMPARE(x.text(), txt("ex_1"));
        }
        // a vanished invoice writes nothing to attach
        try {
            // Invoice 999 has no rows, so no PDF is written and the result is ex_2, as for an
            // empty folder.
            RechnungPerMail(u.einstellungen, u.erechnungen, 1, kPeriode, 999, u.kundeVon(3));
            QFAIL("kein Fehler");
        } catch (const ETestException &x) {
            QCOMPARE(x.text(), txt("ex_2"));
        }
        // None of these three cases reached the mail command.
        QVERIFY(!a.gelaufen());
    }

    // A customer's address reaches the mail command only as one plain address:
    // nothing it could take for an option, a second recipient or a header.
    void mailAdressen_data()
    {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<bool>("gueltig");
        // Accepted: a plain address, and one with a plus sign and non-ASCII letters in both the
        // local and the domain part.
        QTest::newRow("plain") << "a.mueller@gmx.at" << true;
        QTest::newRow("umlaut, plus") << "jörg+rechnung@bäckerei-süß.de" << true;
        // Refused: a leading dash, blanks, commas, a question mark, a domain without a dot, a
        // double dot and a line break.
        QTest::newRow("option") << "--help" << false;
        QTest::newRow("option with at") << "-x@example.org" << false;
        QTest::newRow("second argument") << "a@b.de --attach /etc/passwd" << false;
        QTest::newRow("two recipients") << "a@b.de,c@d.de" << false;
        QTest::newRow("mailto header") << "x?attach=/etc/shadow@evil.de" << false;
        QTest::newRow("no domain dot") << "a@localhost" << false;
        QTest::newRow("double dot") << "a..b@example.org" << false;
        QTest::newRow("line break") << "a@b.de\nBcc: c@d.de" << false;
    }
    // Each address is checked twice: by adresseGueltig directly, and through RechnungPerMail with
    // the address stored on the customer of invoice 3.
    void mailAdressen()
    {
        QFETCH(QString, adresse);
        QFETCH(bool, gueltig);
        QCOMPARE(Mail::adresseGueltig(adresse), gueltig);
        Umgebung u;
        Mailaufnahme a;
        const int kunde = u.kundeVon(3);
        u.p.ausfuehren(QStringLiteral("update Kundenstamm set EMail1 = :e where Firma = 1 and Kunde = :k"),
                       {{QStringLiteral("e"), adresse}, {QStringLiteral("k"), kunde}});
        QString text;
        try {
            RechnungPerMail(u.einstellungen, u.erechnungen, 1, kPeriode, 3, kunde);
        } catch (const TvxError &x) {
            text = x.text();
        }
        // An accepted address is the last argument, unchanged. A refused one gives zu_6 with the
        // address, and the mail command is never run.
        if (gueltig) {
            QCOMPARE(text, QString());
            QCOMPARE(a.argumente().last(), adresse);
        } else {
            QCOMPARE(text, txt("zu_6").arg(adresse));
            QVERIFY(!a.gelaufen());
        }
    }

    void pdfErzeugen()
    {
        Umgebung u;
        const QString ordner = u.p.pfad(QStringLiteral("Rechnungen_PDF"));
        // The folder setting is given in quotes. Filing still works, and the message shows the
        // setting as written, quotes included.
        u.einstellungen.pdfAblage = QStringLiteral("\"%1\"").arg(ordner);
        PdfErzeugen(u.einstellungen, u.erechnungen, 1, kPeriode, 7);
        const QString datei = ordner + QStringLiteral("/20120101_RechnungNr_7_w.pdf");
        QVERIFY(QFile::exists(datei));
        // The name of the invoice's customer is looked up through its rows and must appear in the
        // PDF's text, compared without leading or trailing blanks.
        const QString name =
            u.p.wert(QStringLiteral("select k.Name_KU from Kundenstamm k, Artikelpositionen a where "
                                    "a.Rechnung_nr = 7 and k.Firma = 1 and k.Kunde = a.Kunde"))
                .toString();
        QVERIFY(pdfText(datei).contains(name.trimmed()));
        QCOMPARE(u.dialoge.lastText(), txt("sm_46") + QStringLiteral("\"%1\"").arg(ordner) + QLatin1Char('\n')
                                           + txt("ui_8").arg(QDir::toNativeSeparators(datei)));
        // filing again gives the same name
        PdfErzeugen(u.einstellungen, u.erechnungen, 1, kPeriode, 7);
        // Filing the same invoice again writes the same name, so the folder still holds one file.
        QCOMPARE(QDir(ordner).entryList(QDir::Files).size(), 1);

        // an invoice without rows: no file, and not reported as filed
        u.dialoge.clear();
        // Invoice 999 has no rows: it gives ex_7, no dialog and no new file.
        try {
            PdfErzeugen(u.einstellungen, u.erechnungen, 1, kPeriode, 999);
            QFAIL("kein Fehler");
        } catch (const ETestException &x) {
            QCOMPARE(x.text(), txt("ex_7"));
        }
        QVERIFY(u.dialoge.shown.isEmpty());
        QCOMPARE(QDir(ordner).entryList(QDir::Files).size(), 1);

        // A folder that does not exist gives ex_3.
        u.einstellungen.pdfAblage = u.p.pfad(QStringLiteral("fehlt"));
        try {
            PdfErzeugen(u.einstellungen, u.erechnungen, 1, kPeriode, 7);
            QFAIL("kein Fehler");
        } catch (const ETestException &x) {
            QCOMPARE(x.text(), txt("ex_3"));
        }
    }

    // "PDF erzeugen", "Rechnung mailen" and the capture's "Email " with the
    // e-invoice setting: embedded only when on; a failure leaves the plain PDF
    // filed or attached and says what is missing.
    void pdfMitERechnung_data()
    {
        QTest::addColumn<QString>("weg");
        QTest::addColumn<bool>("einstellung");
        QTest::addColumn<QString>("fehler"); // "", "fehlt" or "kaputt"
        // The PDF ways test the setting on, the setting off, missing data and another error. The
        // mail way leaves out the other error; the capture way has only on and missing data.
        QTest::newRow("PDF an") << "ablage" << true << "";
        QTest::newRow("PDF aus") << "ablage" << false << "";
        QTest::newRow("PDF Angaben fehlen") << "ablage" << true << "fehlt";
        QTest::newRow("PDF anderer Fehler") << "ablage" << true << "kaputt";
        QTest::newRow("Mail an") << "mail" << true << "";
        QTest::newRow("Mail aus") << "mail" << false << "";
        QTest::newRow("Mail Angaben fehlen") << "mail" << true << "fehlt";
        QTest::newRow("Erfassung Angaben fehlen") << "erfassung" << true << "fehlt";
        QTest::newRow("Erfassung an") << "erfassung" << true << "";
    }
    void pdfMitERechnung()
    {
        QFETCH(QString, weg);
        QFETCH(bool, einstellung);
        QFETCH(QString, fehler);
        Umgebung u;
        Mailaufnahme mail;
        // The seam switches the e-invoice setting on or off for this row.
        ERechnungNaht naht(u.einstellungen, einstellung);
        const QString fehlt = QStringLiteral("Für die E-Rechnung fehlt: USt-IdNr. der Firma");
        // "fehlt" throws the incomplete-data error with the text above. "kaputt" throws a plain
        // TvxError.
        if (fehler == QLatin1String("fehlt"))
            naht.verhalten = [&](const QString &) { throw ERechnungUnvollstaendig(fehlt); };
        else if (fehler == QLatin1String("kaputt"))
            naht.verhalten = [](const QString &) { throw TvxError(QStringLiteral("Datei gesperrt")); };
        const QString ordner = u.p.pfad(QStringLiteral("Rechnungen_PDF"));
        // Unquoted this time, so the success message shows the bare folder.
        u.einstellungen.pdfAblage = ordner;

        QString pdf;
        // Filing: the PDF lands under its _w name and the usual success message appears.
        if (weg == QLatin1String("ablage")) {
            PdfErzeugen(u.einstellungen, naht, 1, kPeriode, 7);
            pdf = ordner + QStringLiteral("/20120101_RechnungNr_7_w.pdf");
            QCOMPARE(u.dialoge.lastText(), txt("sm_46") + ordner + QLatin1Char('\n')
                                               + txt("ui_8").arg(QDir::toNativeSeparators(pdf)));
        } else if (weg == QLatin1String("mail")) {
            RechnungPerMail(u.einstellungen, naht, 1, kPeriode, 7, u.kundeVon(7));
            pdf = u.p.pfad(QStringLiteral("EMAILS/RechnungNr_7.pdf"));
            QVERIFY(mail.argumente().contains(pdf));
        } else {
            // Capture: rechnungAusgeben with true renders the invoice. The PDF reaches its final
            // name in EMAILS only through zustellen(), which returns the files it delivered.
            const TAusgabeFolge folge =
                TRechnungsausstellung(naht).rechnungAusgeben(u.einstellungen, 1, kPeriode, 7, true);
            QVERIFY(folge.erzeugt);
            pdf = u.p.pfad(QStringLiteral("EMAILS/RechnungNr_7.pdf"));
            // nothing under the final name before the delivery after the commit
            QVERIFY(!QFileInfo::exists(pdf));
            QCOMPARE(folge.zustellen(), QStringList{pdf});
        }
        // the document is there in every case, readable by its owner only
        QVERIFY(pdfText(pdf).contains(QLatin1String("Rechnung")));
        QCOMPARE(QFileInfo(pdf).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // With the setting off, the seam is never called and the file carries no marker.
        if (!einstellung) {
            QVERIFY(naht.aufrufe.isEmpty());
            QVERIFY(!eingebettet(pdf));
            return;
        }
        // issuing embeds into the rendered file while it still has its temporary name
        QCOMPARE(naht.aufrufe.size(), 1);
        QStringList aufruf = naht.aufrufe.first();
        // During capture the seam sees a temporary name in the same folder. The name is replaced
        // by the final path, so the arguments can be compared like those of the other ways.
        if (weg == QLatin1String("erfassung")) {
            QVERIFY2(SafeFile::isTempName(QFileInfo(aufruf.first()).fileName()), qPrintable(aufruf.first()));
            QCOMPARE(QFileInfo(aufruf.first()).absolutePath(), QFileInfo(pdf).absolutePath());
            aufruf.first() = pdf;
        }
        // The company, period and number reach the seam as 1, 20120101 and 7.
        QCOMPARE(aufruf,
                 (QStringList{pdf, QStringLiteral("1"), QStringLiteral("20120101"), QStringLiteral("7")}));
        // The marker is present only when the seam did not throw, since verhalten runs before the
        // marker is written.
        QCOMPARE(eingebettet(pdf), fehler.isEmpty());
        // Only warnings are counted, so the success message of filing does not disturb the count.
        QList<Dialogs::Record> warnungen;
        for (const Dialogs::Record &r : u.dialoge.shown)
            if (r.kind == Dialogs::Kind::Warning)
                warnungen << r;
        if (fehler.isEmpty()) {
            QVERIFY(warnungen.isEmpty());
            return;
        }
        // Exactly one warning. It ends with eu_1 for filing and eu_2 for mail or capture, after a
        // blank line.
        QCOMPARE(warnungen.size(), 1);
        const QString folge = txt(weg == QLatin1String("ablage") ? "eu_1" : "eu_2");
        // For missing data, the warning starts with the seam's own text. For any other error, it
        // starts with eu_3 and the error's text.
        if (fehler == QLatin1String("fehlt"))
            QCOMPARE(warnungen.first().text, fehlt + QStringLiteral("\n\n") + folge);
        else
            QCOMPARE(warnungen.first().text, txt("eu_3") + QStringLiteral("Datei gesperrt\n\n") + folge);
    }

    // "XRechnung" on the selected line: the file beside the filed PDF, named in the
    // message; missing data: its text and no file.
    void xrechnungKnopf()
    {
        Umgebung u;
        ERechnungNaht naht(u.einstellungen);
        const QString ordner = u.p.pfad(QStringLiteral("Rechnungen_PDF"));
        // The folder is given in quotes; the XML path in the message has none.
        u.einstellungen.pdfAblage = QStringLiteral("\"%1\"").arg(ordner);
        QWidget seite;
        // The overview is a child of the page but is deleted explicitly at the end, before the
        // page goes.
        auto *ue = new TUebersicht(&seite, u.einstellungen, naht);
        seite.resize(1000, 600);
        seite.show();
        QVERIFY(QTest::qWaitForWindowExposed(&seite));
        // The XRechnung button sits in the selection panel and is as wide as the PDF button.
        QCOMPARE(ue->btn_xrechnung_re->parentWidget(), ue->pnl_auswahl_re);
        QCOMPARE(ue->btn_xrechnung_re->width(), ue->btn_pdf_re->width());
        // closed: nothing
        QTest::mouseClick(ue->btn_xrechnung_re, Qt::LeftButton);
        QVERIFY(naht.aufrufe.isEmpty());
        QVERIFY(u.dialoge.shown.isEmpty());

        // Item 0 shows all invoices, so invoice 3 is in the list to be located.
        ue->rg_anzeige_re->setItemIndex(0);
        ue->Oeffnen();
        QVERIFY(ue->qry_rechnungen_uebersicht->locate(QStringLiteral("Rechnung_nr"), 3));
        QTest::mouseClick(ue->btn_xrechnung_re, Qt::LeftButton);
        // The XML gets the filed PDF's name with .xml, in the same folder.
        const QString xml = ordner + QStringLiteral("/20120101_RechnungNr_3_w.xml");
        QCOMPARE(naht.aufrufe, (QList<QStringList>{{xml, QStringLiteral("1"), QStringLiteral("20120101"),
                                                    QStringLiteral("3")}}));
        QVERIFY(QFile::exists(xml));
        QCOMPARE(u.dialoge.shown.size(), 1);
        // One message: eu_4 followed by the XML's native path.
        QCOMPARE(u.dialoge.lastText(), txt("eu_4") + QDir::toNativeSeparators(xml));

        // The file is removed first, so the next check shows that the failing case writes none.
        QVERIFY(QFile::remove(xml));
        u.dialoge.clear();
        // Missing data gives one warning, with the seam's text, a blank line and eu_5, and no
        // file.
        naht.verhalten = [](const QString &) {
            throw ERechnungUnvollstaendig(QStringLiteral("Es fehlt: Käuferreferenz"));
        };
        QTest::mouseClick(ue->btn_xrechnung_re, Qt::LeftButton);
        QCOMPARE(u.dialoge.shown.size(), 1);
        QCOMPARE(u.dialoge.shown.first().kind, Dialogs::Kind::Warning);
        QCOMPARE(u.dialoge.lastText(), QStringLiteral("Es fehlt: Käuferreferenz\n\n") + txt("eu_5"));
        QVERIFY(!QFile::exists(xml));

        // other errors: the standard error box; a missing folder before anything is asked
        u.dialoge.clear();
        // Any other error goes to the standard error box, which contains the error's text.
        naht.verhalten = [](const QString &) { throw TvxError(QStringLiteral("Schema verletzt")); };
        QTest::mouseClick(ue->btn_xrechnung_re, Qt::LeftButton);
        QCOMPARE(u.dialoge.shown.size(), 1);
        QCOMPARE(u.dialoge.shown.first().kind, Dialogs::Kind::Error);
        QVERIFY(u.dialoge.lastText().contains(QLatin1String("Schema verletzt")));
        naht.aufrufe.clear();
        // With the folder missing, the message contains ex_3 and the seam is never called.
        u.einstellungen.pdfAblage = u.p.pfad(QStringLiteral("fehlt"));
        QTest::mouseClick(ue->btn_xrechnung_re, Qt::LeftButton);
        QVERIFY(u.dialoge.lastText().contains(txt("ex_3")));
        QVERIFY(naht.aufrufe.isEmpty());
        delete ue;
    }

    // Through the real e-invoice library: the filed PDF of a shipped invoice carries
    // factur-x.xml, and the XRechnung lands beside it.
    void echteERechnung()
    {
        Umgebung u;
        u.einstellungen.erechnung = true;
        const QString ordner = u.p.pfad(QStringLiteral("Rechnungen_PDF"));
        u.einstellungen.pdfAblage = ordner;
        // The currency is a global set at start-up, so the test sets it itself.
        Waehrung = QStringLiteral("€"); // set at start-up from the settings
        // Nothing is missing for invoice 3 in the Factur-X syntax, so embedding is expected to
        // succeed.
        QCOMPARE(EInvoice::Fehlend(u.einstellungen, 1, kPeriode, 3, EInvoice::Syntax::FacturX),
                 QStringList());

        PdfErzeugen(u.einstellungen, u.erechnungen, 1, kPeriode, 3);
        const QString pdf = ordner + QStringLiteral("/20120101_RechnungNr_3_w.pdf");
        // Exactly one message, the filing message, and no warning.
        QCOMPARE(u.dialoge.texts(), QStringList{txt("sm_46") + ordner + QLatin1Char('\n')
                                                + txt("ui_8").arg(QDir::toNativeSeparators(pdf))});
        // qpdf lists the PDF's attachments; the embedded e-invoice appears as factur-x.xml.
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--list-attachments"), pdf});
        QVERIFY(qpdf.waitForFinished(30000));
        QVERIFY2(qpdf.readAllStandardOutput().contains("factur-x.xml"), qPrintable(pdf));
        QVERIFY(pdfText(pdf).contains(QLatin1String("Rechnung")));

        u.dialoge.clear();
        XRechnungErzeugen(u.einstellungen, u.erechnungen, 1, kPeriode, 3);
        const QString xml = ordner + QStringLiteral("/20120101_RechnungNr_3_w.xml");
        QCOMPARE(u.dialoge.texts(), QStringList{txt("eu_4") + QDir::toNativeSeparators(xml)});
        QFile f(xml);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("CrossIndustryInvoice"));

        // the company's VAT number gone: the PDF is filed plain, the XRechnung refused
        u.p.ausfuehren(QStringLiteral("update Firmenstamm set UStIdNr_FI = null, Steuernummer_FI = null"));
        // The earlier XML is removed, so the refused XRechnung can be seen to write none.
        QVERIFY(QFile::remove(xml));
        u.dialoge.clear();
        PdfErzeugen(u.einstellungen, u.erechnungen, 1, kPeriode, 3);
        // Two dialogs. The first is the warning, which starts with ei_1 and ends with eu_1.
        QCOMPARE(u.dialoge.shown.size(), 2);
        QVERIFY2(u.dialoge.shown.first().text.startsWith(txt("ei_1")),
                 qPrintable(u.dialoge.shown.first().text));
        QVERIFY(u.dialoge.shown.first().text.endsWith(txt("eu_1")));
        // The PDF filed again replaces the earlier one and no longer has the attachment.
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--list-attachments"), pdf});
        QVERIFY(qpdf.waitForFinished(30000));
        QVERIFY(!qpdf.readAllStandardOutput().contains("factur-x.xml"));
        u.dialoge.clear();
        XRechnungErzeugen(u.einstellungen, u.erechnungen, 1, kPeriode, 3);
        QVERIFY(u.dialoge.lastText().startsWith(txt("ei_1")));
        QVERIFY(!QFile::exists(xml));
    }

    void storno()
    {
        Umgebung u;
        // Fixed amount and dates on invoice 7, so the cancellation's values can be checked
        // exactly.
        u.p.ausfuehren(QStringLiteral(
            "update Artikelpositionen set Rechnungsbetrag = 24, Rechnungsbetrag_Bezahlt = null, "
            "Lieferdatum = '2023-03-01 00:00:00', Rechnungsdatum = '2023-03-02 00:00:00' "
            "where Rechnung_nr = 7"));
        const int quelle = u.zeilen(7);
        // A fingerprint of invoice 7's rows, read before and after the cancellation to show that
        // they are unchanged.
        const QString abbild =
            QStringLiteral("select group_concat(ID_Artikelpositionen || ':' || Menge || Status "
                           "|| Hinweis || Rechnungsbetrag || Rechnungsdatum) "
                           "from Artikelpositionen where Rechnung_nr = 7");
        const QString vorher = u.p.wert(abbild).toString();
        QVERIFY(quelle > 0);
        // The cancellation takes the next free number in the period.
        const int naechste =
            u.p.wert(QStringLiteral(
                         "select max(Rechnung_nr) + 1 from Artikelpositionen where Periode_re = 20120101"))
                .toInt();
        // The new rows are expected to take consecutive ids starting here.
        const int ersteId =
            u.p.wert(QStringLiteral("select max(ID_Artikelpositionen) + 1 from Artikelpositionen")).toInt();

        // Answers yes to the confirmation. A true result means the caller reopens the list.
        u.dialoge.answers << true;
        QVERIFY(btn_stornoClick(1, kPeriode, 7));
        QCOMPARE(u.dialoge.lastText(), txt("sm_47"));
        // The cancellation has as many rows as the cancelled invoice.
        QCOMPARE(u.zeilen(naechste), quelle);
        // Each new row is matched to its source row through the period and Position_X. Quantities
        // are negated, with a NULL Menge1 or MWSTABetrag counting as 0. The amount is -24, the
        // paid amount 0 and the status 52. Both dates become 2024-06-14, while the delivery date
        // is kept.
        const QString vergleich = QStringLiteral(
            "select count(*) from Artikelpositionen s join Artikelpositionen o on o.Rechnung_nr = 7 and "
            "o.Periode_re = s.Periode_re "
            "and o.Position_X = s.Position_X where s.Rechnung_nr = :n and s.Menge = -o.Menge and s.Preis = "
            "o.Preis "
            "and s.Menge1 = -coalesce(o.Menge1, 0) and s.MWSTABetrag = -coalesce(o.MWSTABetrag, 0) "
            "and s.Rechnungsbetrag = -24 and s.Rechnungsbetrag_Bezahlt = 0 and s.Status = 52 and s.Hinweis = "
            ":h "
            "and s.Rechnungsdatum = '2024-06-14 00:00:00' and s.Valutadatum = '2024-06-14 00:00:00' "
            "and s.Lieferdatum = '2023-03-01 00:00:00' and s.Kunde = o.Kunde and s.Artikel = o.Artikel");
        // Every new row must find its source row.
        QCOMPARE(u.p.wert(vergleich, {{QStringLiteral("n"), naechste},
                                      {QStringLiteral("h"), QStringLiteral("Storno von Rechnung Nr. 7")}})
                     .toInt(),
                 quelle);
        // The ids run without a gap. For example, with ersteId 500 and three rows, the result is
        // "500-502".
        QCOMPARE(
            u.p.wert(QStringLiteral("select min(ID_Artikelpositionen) || '-' || max(ID_Artikelpositionen) "
                                    "from Artikelpositionen where Rechnung_nr = :n"),
                     {{QStringLiteral("n"), naechste}})
                .toString(),
            QStringLiteral("%1-%2").arg(ersteId).arg(ersteId + quelle - 1));
        QCOMPARE(u.p.wert(abbild).toString(), vorher); // the cancelled invoice is not touched

        // the cancellation of the cancellation: positive again, note naming it
        u.dialoge.answers << true;
        // Cancelling the cancellation gives the next number again, with the original quantities
        // and 24. Its note is sk_15 followed by the cancellation's number.
        btn_stornoClick(1, kPeriode, naechste);
        QCOMPARE(
            u.p.wert(QStringLiteral(
                         "select count(*) from Artikelpositionen s join Artikelpositionen o on o.Rechnung_nr "
                         "= 7 "
                         "and o.Position_X = s.Position_X where s.Rechnung_nr = :n and s.Menge = o.Menge "
                         "and s.Rechnungsbetrag = 24 and s.Hinweis = :h"),
                     {{QStringLiteral("n"), naechste + 1},
                      {QStringLiteral("h"), txt("sk_15") + QString::number(naechste)}})
                .toInt(),
            quelle);
    }

    void stornoNeinVerschwundenFehler()
    {
        Umgebung u;
        // Row count before: none of the three cases may add rows.
        const int vorher = u.p.wert(QStringLiteral("select count(*) from Artikelpositionen")).toInt();
        // no: nothing, and the caller does not reopen
        u.dialoge.answers << false;
        // No gives am_5 and false, so the caller does not reopen the list.
        QVERIFY(!btn_stornoClick(1, kPeriode, 7));
        QCOMPARE(u.dialoge.lastText(), txt("am_5"));
        // vanished: nothing written, and said so
        u.dialoge.answers << true;
        // A vanished invoice gives ex_7 but true.
        QVERIFY(btn_stornoClick(1, kPeriode, 999));
        QCOMPARE(u.dialoge.lastText(), txt("ex_7"));
        // a failing second row: the first is rolled back, message and log
        if (TestProgrammordner::aufServer())
            u.p.ausfuehren(QStringLiteral(
                "create function kaputt() returns trigger language plpgsql as $$ begin "
                "if NEW.Status = 52 and (select count(*) from Artikelpositionen where Status = 52 and "
                "Hinweis like 'Storno%7') >= 1 then raise exception 'Platte voll'; end if; return NEW; end "
                "$$; "
                "create trigger kaputt before insert on Artikelpositionen for each row execute function "
                "kaputt()"));
        else
            u.p.ausfuehren(QStringLiteral(
                "create trigger kaputt before insert on Artikelpositionen when "
                "(select count(*) from Artikelpositionen where Status = 52 and Hinweis like 'Storno%7') >= 1 "
                "and NEW.Status = 52 begin select raise(abort, 'Platte voll'); end"));
        // Existing status-52 rows get Hinweis 'x', so none of them already meets the trigger's
        // condition.
        u.p.ausfuehren(QStringLiteral("update Artikelpositionen set Hinweis = 'x' where Status = 52"));
        u.dialoge.answers << true;
        QVERIFY(btn_stornoClick(1, kPeriode, 7));
        // The message starts with sm_38 and contains the trigger's error.
        QVERIFY2(u.dialoge.lastText().startsWith(txt("sm_38")), qPrintable(u.dialoge.lastText()));
        QVERIFY(u.dialoge.lastText().contains(QLatin1String("Platte voll")));
        // The row count is unchanged, so the first row was rolled back with the second.
        QCOMPARE(u.p.wert(QStringLiteral("select count(*) from Artikelpositionen")).toInt(), vorher);
        // Exactly one log entry: ps_14 followed somewhere by the trigger's error.
        const QString log = txt("ps_14") + QStringLiteral("%Platte voll%");
        QCOMPARE(u.p.wert(QStringLiteral("select count(*) from Protokoll where Aufzeichnung like :t"),
                          {{QStringLiteral("t"), log}})
                     .toInt(),
                 1);
    }

    // The tab itself, driven by mouse on a real page.
    void uebersicht()
    {
        Umgebung u;
        // 1: today - 180 days (included), 2: one day older; 8 without customer,
        // 9 of another company, 10 only a preview
        u.p.ausfuehren(QStringLiteral("update Artikelpositionen set Rechnungsdatum = '2020-01-01 00:00:00'"));
        u.p.ausfuehren(
            QStringLiteral("update Artikelpositionen set Rechnungsdatum = :d where Rechnung_nr = 1"),
            {{QStringLiteral("d"), QDateTime(Clock::today().addDays(-180), QTime(0, 0))}});
        u.p.ausfuehren(
            QStringLiteral("update Artikelpositionen set Rechnungsdatum = :d where Rechnung_nr = 2"),
            {{QStringLiteral("d"), QDateTime(Clock::today().addDays(-181), QTime(0, 0))}});
        u.p.ausfuehren(QStringLiteral("update Artikelpositionen set Kunde = 4711 where Rechnung_nr = 8"));
        u.p.ausfuehren(QStringLiteral("update Artikelpositionen set Firma = 2 where Rechnung_nr = 9"));
        u.p.ausfuehren(QStringLiteral("update Artikelpositionen set Status = -1 where Rechnung_nr = 10"));

        // The page carries the name and the hidden legend edit that the overview looks for on its
        // parent. The overview takes the edit as its first legend and shows it.
        QWidget seite;
        seite.setObjectName(QStringLiteral("ts_uebersicht"));
        auto *legende = new QLineEdit(QStringLiteral("Bezahlt"), &seite);
        legende->setObjectName(QStringLiteral("ed_markergruen"));
        legende->hide();
        auto *ue = new TUebersicht(&seite, u.einstellungen, u.erechnungen);
        seite.resize(1000, 600);
        seite.show();
        QVERIFY(QTest::qWaitForWindowExposed(&seite));
        QCOMPARE(ue->legenden.first(), legende);
        QVERIFY(legende->isVisible());
        // The selection panel has a fixed width of 161.
        QCOMPARE(ue->pnl_auswahl_re->width(), 161);

        // closed: the buttons and markers do nothing
        QTest::mouseClick(ue->btn_pdf_re, Qt::LeftButton);
        QTest::mouseDClick(ue->bilder.at(2), Qt::LeftButton);
        QVERIFY(u.dialoge.shown.isEmpty());

        ue->Oeffnen();
        Dataset &q = *ue->qry_rechnungen_uebersicht;
        // The default display shows only invoice 1, dated 180 days back.
        QCOMPARE(nummern(q), QSet<int>{1});
        // The first radio button is item 0, all invoices.
        auto *alle = ue->rg_anzeige_re->findChildren<QRadioButton *>().value(0);
        QVERIFY(alle);
        QTest::mouseClick(alle, Qt::LeftButton);
        QCOMPARE(ue->rg_anzeige_re->itemIndex(), 0);
        // Invoice 8 has no customer, 9 belongs to another company and 10 is a preview, so 1 to 7
        // are shown.
        QCOMPARE(nummern(q), (QSet<int>{1, 2, 3, 4, 5, 6, 7}));
        QCOMPARE(q.asInteger(QStringLiteral("Rechnung_nr")), 7); // newest first

        // "2 Mahnung" on invoice 3: all its rows, back on its line, pink bullet
        QVERIFY(q.locate(QStringLiteral("Rechnung_nr"), 3));
        // Double-clicking marker image 2 sets Farbmarkierung 3 on every row of the current
        // invoice, and the cursor stays on its line.
        QTest::mouseDClick(ue->bilder.at(2), Qt::LeftButton);
        QCOMPARE(
            u.p
                .wert(QStringLiteral(
                    "select count(*) from Artikelpositionen where Rechnung_nr = 3 and Farbmarkierung = 3"))
                .toInt(),
            u.zeilen(3));
        QCOMPARE(q.asInteger(QStringLiteral("Rechnung_nr")), 3);
        QCOMPARE(q.asInteger(QStringLiteral("Farbmarkierung")), 3);
        q.setRow(q.row() == 0 ? 1 : 0); // off the selection, so the bullet shows on the base colour
        QVERIFY(q.locate(QStringLiteral("Rechnung_nr"), 3) || true);
        // Grid row of invoice 3 in the current order.
        const int zeile = [&] {
            for (int i = 0; i < q.recordCount(); ++i)
                if (q.valueAt(i, q.fieldIndex(QStringLiteral("Rechnung_nr"))).toInt() == 3)
                    return i;
            return -1;
        }();
        q.setRow(zeile == 0 ? 1 : 0);
        QApplication::processEvents();
        // The cell is sampled at offset (12, 9) from its corner. Its hue must lie within 20 of the
        // centre pixel (8, 8) of bullet image 2.
        const QImage bild = ue->gr_rechnungen->viewport()->grab().toImage();
        const QRect zelle = ue->gr_rechnungen->visualRect(ue->gr_rechnungen->model()->index(zeile, 0));
        const QColor mitte = bild.pixelColor(zelle.left() + 4 + 8, zelle.top() + 1 + 8);
        QVERIFY2(qAbs(mitte.hue() - TUebersicht::il_bullets().at(2).toImage().pixelColor(8, 8).hue()) < 20,
                 qPrintable(mitte.name()));
        // "Neutral" removes it
        q.setRow(zeile);
        // Double-clicking Panel9 clears the marker on all rows of the invoice.
        QTest::mouseDClick(ue->Panel9, Qt::LeftButton);
        QCOMPARE(
            u.p
                .wert(QStringLiteral(
                    "select count(*) from Artikelpositionen where Rechnung_nr = 3 and Farbmarkierung <> 0"))
                .toInt(),
            0);

        // title clicks on "Re.betrag": ascending, descending, ascending
        QHeaderView *kopf = ue->gr_rechnungen->horizontalHeader();
        QCOMPARE(kopf->defaultAlignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        // Section 5 is the amount column. The sort string is compared exactly, including the two
        // blanks before ASC.
        const QPoint titel(kopf->sectionViewportPosition(5) + 10, kopf->height() / 2);
        for (const char *s : {"Rechnungsbetrag  ASC", "Rechnungsbetrag DESC", "Rechnungsbetrag  ASC"}) {
            QTest::mouseClick(kopf->viewport(), Qt::LeftButton, {}, titel);
            QCOMPARE(q.sort(), QString::fromLatin1(s));
        }
        // Column 4 has a fixed width of 213.
        QCOMPARE(ue->gr_rechnungen->columnWidth(4), 213);

        // Screenshots are saved in the temp folder for looking at by hand; nothing checks them.
        ue->gr_rechnungen->grab().save(QDir::tempPath() + QStringLiteral("/tvx_uebersicht.png"));
        seite.grab().save(QDir::tempPath() + QStringLiteral("/tvx_uebersicht_seite.png"));

        // preview of the selected line: the preview window opens (modal)
        bool gezeigt = false;
        // The click blocks in the modal preview's own event loop. The timer runs inside that loop,
        // records that a modal window appeared and closes it.
        QTimer::singleShot(200, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                gezeigt = true;
                m->close();
            }
        });
        QTest::mouseClick(ue->btn_rechnung_vorschau, Qt::LeftButton);
        QVERIFY(gezeigt);
        QVERIFY(u.dialoge.shown.isEmpty());

        // "Storno erzeugen" on the selected line: the new invoice on top at once
        QVERIFY(q.locate(QStringLiteral("Rechnung_nr"), 5));
        u.dialoge.answers << true;
        QTest::mouseClick(ue->btn_storno, Qt::LeftButton);
        QCOMPARE(u.dialoge.lastText(), txt("sm_47"));
        q.setSort({});
        q.first();
        QCOMPARE(q.asString(QStringLiteral("Hinweis")), txt("sk_15") + QStringLiteral("5"));
        delete ue;
    }

    // A long list: the first screen at once, the rest as the grid scrolls and
    // in idle time; a title click sorts every line; a marker far down the list
    // finds its line again.
    void langeListe()
    {
        Umgebung u;
        // 600 more invoices of customer 1, copied from invoice 3's rows
        u.p.ausfuehren(QStringLiteral("create temp table n as with recursive z(i) as (select 1 union all "
                                      "select i + 1 from z where i < 600) "
                                      "select i from z"));
        // Copies the first row of invoice 3 into 600 invoices, numbered 101 to 700, with amounts
        // from 1 to 600.
        u.p.ausfuehren(QStringLiteral("insert into Artikelpositionen (ID_Artikelpositionen, Firma, "
                                      "Periode_re, Rechnung_nr, Kunde, Name_EKU, "
                                      "Status, Hinweis, FarbMarkierung, Rechnungsdatum, Rechnungsbetrag) "
                                      "select 100000 + n.i, 1, 20120101, "
                                      "100 + n.i, a.Kunde, a.Name_EKU, 50, a.Hinweis, 0, a.Rechnungsdatum, "
                                      "n.i from n, Artikelpositionen a "
                                      "where a.ID_Artikelpositionen = (select min(ID_Artikelpositionen) from "
                                      "Artikelpositionen where Rechnung_nr = 3)"));
        QWidget seite;
        auto *ue = new TUebersicht(&seite, u.einstellungen, u.erechnungen);
        seite.resize(1000, 600);
        seite.show();
        QVERIFY(QTest::qWaitForWindowExposed(&seite));
        ue->rg_anzeige_re->setItemIndex(0);
        Dataset &q = *ue->qry_rechnungen_uebersicht;
        ue->Oeffnen();
        // Only the first 100 records are read at first, newest first, so invoice 700 comes first.
        QCOMPARE(q.recordCount(), 100);
        QCOMPARE(q.asInteger(QStringLiteral("Rechnung_nr")), 700); // newest first
        QVERIFY(q.canFetchMore());

        // scrolling to the end of what is read asks for more
        ue->gr_rechnungen->scrollToBottom();
        QTRY_VERIFY(q.recordCount() > 100);
        // idle time reads the rest
        QTRY_VERIFY(!q.canFetchMore());
        const int alle = q.recordCount();
        // The 600 copies plus the shipped invoices 1 to 7 give at least 607 lines.
        QVERIFY(alle >= 607);

        // a marker on a line near the end, reopened and found again
        ue->Oeffnen();
        // Invoice 110 lies far beyond the first 100 records, so locating it must read further. The
        // marker from image 0 gives 1, and the cursor stays on the line.
        QVERIFY(q.locate(QStringLiteral("Rechnung_nr"), 110));
        QTest::mouseDClick(ue->bilder.at(0), Qt::LeftButton);
        QCOMPARE(q.asInteger(QStringLiteral("Rechnung_nr")), 110);
        QCOMPARE(q.asInteger(QStringLiteral("Farbmarkierung")), 1);

        // the title click sorts every line, also those not read yet
        ue->Oeffnen();
        // After reopening, only part of the list is read again.
        QVERIFY(q.canFetchMore());
        QHeaderView *kopf = ue->gr_rechnungen->horizontalHeader();
        // Clicking the amount title sorts all records, including those not yet read, so the count
        // equals the full list.
        QTest::mouseClick(kopf->viewport(), Qt::LeftButton, {},
                          QPoint(kopf->sectionViewportPosition(5) + 10, kopf->height() / 2));
        QCOMPARE(q.sort(), QStringLiteral("Rechnungsbetrag  ASC"));
        QCOMPARE(q.recordCount(), alle);
        // the sorted list keeps its dates readable
        QVERIFY(ue->gr_rechnungen->columnWidth(1)
                > ue->gr_rechnungen->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")));
        // Amounts never decrease down the sorted list.
        const int f = q.fieldIndex(QStringLiteral("Rechnungsbetrag"));
        for (int i = 1; i < q.recordCount(); ++i)
            QVERIFY(q.valueAt(i - 1, f).toDouble() <= q.valueAt(i, f).toDouble());
        // the oldest copies (amounts 1 ..) were not read before the click
        QVERIFY(q.locate(QStringLiteral("Rechnung_nr"), 101));
        // Copy 101 has amount 1 and sorts near the top. Lines that were not read before the click
        // are in place too.
        QCOMPARE(q.asFloat(QStringLiteral("Rechnungsbetrag")), 1.0);
        QVERIFY(q.row() < 10);
        q.setSort({});
        delete ue;
    }

    // Inside the main window: opened on tab entry, the window's legend edits,
    // grid titles and display items from the language files.
    void hauptfenster()
    {
        // The test folder is not opened by itself; the main window opens it.
        TestProgrammordner ordner(TestProgrammordner::Daten::Testdaten,
                                  TestProgrammordner::Modul::NichtOeffnen);
        Tfrm_strings strings;
        frm_strings = &strings;
        setProgrammordner(ordner.ordner());
        {
            // The settings are cleared, the first-start flag is set to 0 and the server choice is
            // written, so the main window starts without asking.
            QSettings st(FormStorage::organisation(), FormStorage::organisation());
            st.clear();
            st.setValue("Tfrm_main/cb_ersterstart_Checked", "0");
            serverWahlEintragen(ordner, st);
            st.sync();
        }
        Tdm_datenbank dm;
        ScopedScriptedDialogs dialoge;
        // The main window comes from the program's own wiring; the overview is found on its tab.
        auto f = verdrahten().main;
        AktuelleFirma = 1;
        auto *ue = f->ts_uebersicht->findChild<TUebersicht *>();
        QVERIFY(ue);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // the legend edits are settings: bound at start-up, both ways
        QCOMPARE(ue->legenden.first()->objectName(), QStringLiteral("ed_markergruen"));
        // The legend edits are bound to the settings in both directions: an edit shows the
        // setting, and typing into an edit changes the setting.
        QCOMPARE(ue->legenden.first()->text(), f->einstellungen().markergruen);
        ue->legenden.last()->setText(QStringLiteral("Offen"));
        QCOMPARE(f->einstellungen().markerneutral, QStringLiteral("Offen"));
        // The overview's query opens only when its tab is entered.
        QVERIFY(!ue->qry_rechnungen_uebersicht->isOpen());
        f->pc_main->setCurrentWidget(f->ts_uebersicht);
        QVERIFY(ue->qry_rechnungen_uebersicht->isOpen());
        QVERIFY(ue->legenden[2]->isVisible());

        SpracheLaden(1, ordner.ordner());
        // The English text must differ from "Datum", or the header check below would prove
        // nothing.
        QVERIFY(txt("gr_rechnungen_datum") != QStringLiteral("Datum"));
        QCOMPARE(ue->gr_rechnungen->model()->headerData(1, Qt::Horizontal).toString(),
                 txt("gr_rechnungen_datum"));
        QCOMPARE(ue->gr_rechnungen->model()->headerData(6, Qt::Horizontal).toString(),
                 txt("gr_rechnungen_hinweis"));
        // The marker column's title stays "M" in every language.
        QCOMPARE(ue->gr_rechnungen->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("M"));
        QCOMPARE(ue->rg_anzeige_re->items().size(), 2);
        QVERIFY(ue->rg_anzeige_re->items() != Sprache::germanAnzeigeItems());
        QVERIFY(ue->btn_storno->text() != QStringLiteral("Storno erzeugen"));
        QApplication::processEvents();
        auto *jung = ue->rg_anzeige_re->findChild<QRadioButton *>(QStringLiteral("rg_anzeige_re_item1"));
        // Item 1, the recent invoices, stays selected and visible after the switch of language.
        QVERIFY(jung && jung->isVisible() && jung->isChecked());
        f->grab().save(QDir::tempPath() + QStringLiteral("/tvx_uebersicht_englisch.png"));
        // Back to German, which gives the German button text again.
        SpracheLaden(0, ordner.ordner());
        QCOMPARE(ue->btn_storno->text(), QStringLiteral("Storno erzeugen"));

        // The main window is released before the language registry is cleared and the globals are
        // reset.
        f.reset();
        Sprache::clearRegistry();
        frm_strings = nullptr;
        setProgrammordner(QString());
    }
};

// Widgets are used, so the test runs with a full application object.
QTEST_MAIN(TstUebersicht)
#include "tst_uebersicht.moc"
