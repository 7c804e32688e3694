#include "output/u_pdfmail.h"

#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_sicherung.h"
#include "services/u_strings.h"
#include "data/u_dm_datenbank.h"
#include "output/udm_rechnungen.h"
#include "platform/widgets/dialogs.h"
#include "platform/mail/mail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString PdfDateiname(const QString &ordner, int periode_re, int rechnung_nr, bool suffixW)
{
    QString o = ordner;
    while (o.endsWith(QLatin1Char('/')) && o.size() > 1)
        o.chop(1);
    return o + QLatin1Char('/') + QString::number(periode_re) + txt("sk_18") + QString::number(rechnung_nr)
           + (suffixW ? QStringLiteral("_w.pdf") : QStringLiteral(".pdf"));
}

QString EmailOrdner() { return Programmordner() + QStringLiteral("EMAILS"); }

QString EmailPdfDateiname(int rechnung_nr, int sprachindex)
{
    return EmailOrdner() + (sprachindex == 0 ? QStringLiteral("/RechnungNr_") : QStringLiteral("/InvoiceNr_"))
           + QString::number(rechnung_nr) + QStringLiteral(".pdf");
}

QStringList TEmailDateiliste::dateien() const
{
    return QDir(verzeichnis).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

TEmailDateiliste fl_emailpdfs() { return TEmailDateiliste{EmailOrdner()}; }

void EmailOrdnerLeeren(const TEmailDateiliste &liste)
{
    if (!liste.verzeichnis.contains(QStringLiteral("EMAILS")))
        return;
    const QDir d(liste.verzeichnis);
    for (const QString &f : liste.dateien())
        QFile::remove(d.filePath(f));
}

QString MailEmpfaengerPruefen(int firma, int kunde)
{
    TKundenDaten k;
    LadeKunde(QString::number(firma), QString::number(kunde), k);
    if (!k.Gefunden)
        throw ETestException(txt("ex_1"));
    const QString adresse = k.EMail1.trimmed();
    if (adresse.isEmpty())
        return {};
    if (!Mail::adresseGueltig(adresse))
        throw TvxError(txt("zu_6").arg(adresse));
    return (SmtpVoranstellen ? QStringLiteral("smtp:") : QString()) + adresse;
}

QString MailFehlerText(const Mail::EUebergabe &x)
{
    switch (x.art) {
    case Mail::EUebergabe::Art::NichtGestartet:
        return txt("zu_3").arg(Mail::befehl());
    case Mail::EUebergabe::Art::Empfaenger:
        return x.text();
    case Mail::EUebergabe::Art::Fehlercode:
        break;
    }
    // xdg-email's status 3: no mail program is set up on this desktop
    return x.code == 3 ? txt("zu_5") : txt("zu_4").arg(QString::number(x.code));
}

void RechnungMailen(int firma, int kunde, const QString &betreff, const TEmailDateiliste &liste,
                    const QString &text)
{
    QString datei;
    if (liste.verzeichnis.contains(QStringLiteral("EMAILS"))) {
        for (const QString &f : liste.dateien()) {
            const QString g = f.toUpper();
            if (g.startsWith(QStringLiteral("RECHNUNG")) || g.startsWith(QStringLiteral("INVOICE"))) {
                datei = f;
                break;
            }
        }
    }
    const QString anhang = EmailOrdner() + QLatin1Char('/') + datei;
    if (datei.isEmpty() || !QFileInfo(anhang).isFile())
        throw ETestException(txt("ex_2"));
    Mail::Nachricht n;
    n.empfaenger = MailEmpfaengerPruefen(firma, kunde);
    n.anhaenge << anhang;
    n.betreff = betreff;
    n.text = text;
    // the user must know that nothing reached his mail program, and where the
    // PDF lies for sending it by hand
    static const bool spaetGemeldet = [] {
        Mail::setSpaeterFehler([](const Mail::EUebergabe &x) {
            const QString t = MailFehlerText(x);
            Protokollieren(t.left(150));
            Dialogs::instance().warning(t);
        });
        return true;
    }();
    Q_UNUSED(spaetGemeldet);
    try {
        Mail::uebergeben(n);
    } catch (const Mail::EUebergabe &x) {
        throw TvxError(MailFehlerText(x) + QLatin1Char('\n')
                       + txt("zu_7").arg(QDir::toNativeSeparators(anhang)));
    }
}

void PdfErzeugen(const TEinstellungen &einstellungen, TERechnungen &erechnungen, int firma, int periode_re,
                 int rechnung_nr)
{
    TRechnungsausgabe a = TRechnungsausgabe::Druckeinstellungen(einstellungen);
    const QString ordnerText = einstellungen.pdfAblage;
    a.pdf = true;
    a.pdfOrdner = OhneAnfuehrungszeichen(ordnerText);
    a.suffixW = true;
    const TAusgabeErgebnis r = RechnungAusgeben(firma, periode_re, rechnung_nr, a);
    // an invoice without rows writes no file, and must not be reported as filed
    if (!r.erzeugt)
        throw ETestException(txt("ex_7"));
    ERechnungEinbettenWennGewaehlt(einstellungen, erechnungen, r.pdfDateien, firma, periode_re, rechnung_nr,
                                   TPdfZweck::Ablage);
    QStringList dateien;
    for (const QString &d : r.pdfDateien)
        dateien << QDir::toNativeSeparators(d);
    Dialogs::instance().message(
        txt("sm_46") + ordnerText
        + (dateien.isEmpty() ? QString()
                             : QLatin1Char('\n') + txt("ui_8").arg(dateien.join(QStringLiteral(", ")))));
}

void RechnungPerMail(const TEinstellungen &einstellungen, TERechnungen &erechnungen, int firma,
                     int periode_re, int rechnung_nr, int kunde)
{
    EmailOrdnerLeeren(fl_emailpdfs());
    TRechnungsausgabe a = TRechnungsausgabe::Druckeinstellungen(einstellungen);
    a.suffixW = true;
    a.email = true;
    const TAusgabeErgebnis r = RechnungAusgeben(firma, periode_re, rechnung_nr, a);
    ERechnungEinbettenWennGewaehlt(einstellungen, erechnungen, r.pdfDateien, firma, periode_re, rechnung_nr,
                                   TPdfZweck::Email);
    try {
        RechnungMailen(AktuelleFirma, kunde, einstellungen.betreff, fl_emailpdfs(),
                       einstellungen.mailtext.join(QStringLiteral("\r\n")));
    } catch (const TvxError &x) {
        Protokollieren(x.text().left(150));
        throw;
    }
}

bool ERechnungEinbettenWennGewaehlt(const TEinstellungen &einstellungen, TERechnungen &erechnungen,
                                    const QStringList &pdfDateien, int firma, int periode_re, int rechnung_nr,
                                    TPdfZweck zweck)
{
    if (!einstellungen.erechnung || pdfDateien.isEmpty())
        return false;
    QString grund;
    for (const QString &pdf : pdfDateien) {
        try {
            erechnungen.einbetten(einstellungen, pdf, firma, periode_re, rechnung_nr);
            continue;
        } catch (const ERechnungUnvollstaendig &x) {
            grund = x.text();
        } catch (const TvxError &x) {
            grund = txt("eu_3") + x.text();
        } catch (const std::exception &x) {
            grund = txt("eu_3") + QString::fromLocal8Bit(x.what());
        }
        // the same data is missing for every copy: one message is enough
        Dialogs::instance().warning(grund + QStringLiteral("\n\n")
                                    + txt(zweck == TPdfZweck::Ablage ? "eu_1" : "eu_2"));
        return false;
    }
    return true;
}

QString XRechnungDateiname(const QString &ordner, int periode_re, int rechnung_nr)
{
    QString datei = PdfDateiname(ordner, periode_re, rechnung_nr, true);
    datei.chop(4);
    return datei + QStringLiteral(".xml");
}

void XRechnungErzeugen(const TEinstellungen &einstellungen, TERechnungen &erechnungen, int firma,
                       int periode_re, int rechnung_nr)
{
    const QString ordner = OhneAnfuehrungszeichen(einstellungen.pdfAblage);
    if (!QFileInfo(ordner).isDir())
        throw ETestException(txt("ex_3"));
    QString datei;
    try {
        datei =
            erechnungen.xrechnungSchreiben(einstellungen, XRechnungDateiname(ordner, periode_re, rechnung_nr),
                                           firma, periode_re, rechnung_nr);
    } catch (const ERechnungUnvollstaendig &x) {
        Dialogs::instance().warning(x.text() + QStringLiteral("\n\n") + txt("eu_5"));
        return;
    }
    Dialogs::instance().message(txt("eu_4") + QDir::toNativeSeparators(datei));
}
