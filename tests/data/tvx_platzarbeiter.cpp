// One workstation running the whole program (offscreen) for the tests of
// several workstations editing the same records. It reads one command a line
// on standard input, drives the windows with real key and mouse events, and
// answers one line:
//   ok [...]              done, nothing shown
//   konflikt              the message that another workstation changed the record
//   meldung <text>        another message was shown (the last one)
//
//   tvx_platzarbeiter server <database> | datei <program folder>
//
// Commands:
//   uebersicht                      the overview tab
//   marker <number> <value>         double-click the marker picture (0 = neutral) on the line
//   zeile <number>                  answers "ok <marker shown on the line>"
//   oeffnen kunde|artikel <number>  the master-data window on the record
//   oeffnen firma                   the company data tab
//   tippen <window> <field> <text>  focus the field, select all, type over it
//   speichern <window>              "Übernehmen"; for the company: leave its tab
//   schliessen <window>             close the window
//   wert <window> <field>           answers "ok <text of the field>" and, after '|', the state
//   abbrechen <window>              cancel the pending edit
//   kette <window> <field> <prefix> <count>
//       count times: type "<prefix>-<i>" and save; answers "ok <refused>|" and
//       then "<read>><written>" for each write that landed, '|'-separated. A
//       refusal must be the conflict message with the typing kept.
#include "app/u_kennwortdialog.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "data/u_datenbankwahl.h"
#include "masterdata/u_artikelstammdaten.h"
#include "masterdata/u_kundenstammdaten.h"
#include "output/u_uebersicht.h"
#include "platform/core/errors.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/radiogroup.h"
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "services/u_strings.h"
#include "tests/support/testprogrammordner.h"
#include "tests/support/testserver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

void sag(const QString &zeile)
{
    std::printf("%s\n", zeile.toUtf8().constData());
    std::fflush(stdout);
}

void tippen(QLineEdit *e, const QString &text)
{
    e->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    e->selectAll();
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(e, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
    QApplication::processEvents();
}

void klick(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    QApplication::processEvents();
}

struct Platz {
    Tfrm_main *m = nullptr;
    ScriptedDialogs &dialoge;

    QWidget *fenster(const QString &name) const
    {
        if (name == QLatin1String("kunde"))
            return Kundenfenster();
        if (name == QLatin1String("artikel"))
            return Artikelfenster();
        return m;
    }
    Dataset *daten(const QString &name) const
    {
        if (name == QLatin1String("kunde"))
            return Kundenfenster()->tbl_kunden;
        if (name == QLatin1String("artikel"))
            return Artikelfenster()->tbl_artikeln;
        return m->tbl_firmen;
    }
    QLineEdit *feld(const QString &fenster, const QString &name) const
    {
        auto *e = this->fenster(fenster)->findChild<QLineEdit *>(name);
        if (!e)
            throw TvxError(QStringLiteral("kein Feld %1").arg(name));
        return e;
    }
    TUebersicht *uebersicht() const { return m->ts_uebersicht->findChild<TUebersicht *>(); }

    void speichern(const QString &fenster)
    {
        if (fenster == QLatin1String("firma")) {
            m->pc_main->setCurrentWidget(m->ts_erfassung);
            QApplication::processEvents();
            return;
        }
        auto *s = static_cast<TStammfenster *>(this->fenster(fenster));
        klick(s->btn_uebernehmen);
    }

    // "ok ..." or the message the command brought up
    QString antwort(qsizetype vorher, const QString &ok = QStringLiteral("ok")) const
    {
        if (dialoge.shown.size() > vorher)
            return dialoge.shown.last().text == txt("kw_61")
                       ? QStringLiteral("konflikt")
                       : QStringLiteral("meldung ") + dialoge.shown.last().text.simplified();
        return ok;
    }

    QString ausfuehren(const QStringList &w)
    {
        const qsizetype vorher = dialoge.shown.size();
        const QString befehl = w.value(0);
        if (befehl == QLatin1String("uebersicht")) {
            m->pc_main->setCurrentWidget(m->ts_uebersicht);
            QApplication::processEvents();
            // "Alle Rechnungen": the test data are older than six months
            uebersicht()->rg_anzeige_re->setItemIndex(0);
            uebersicht()->Oeffnen();
            return antwort(vorher);
        }
        if (befehl == QLatin1String("zeile") || befehl == QLatin1String("marker")) {
            TUebersicht *u = uebersicht();
            Dataset *q = u->qry_rechnungen_uebersicht;
            if (!q->locate(QStringLiteral("Rechnung_nr"), w.value(1).toInt()))
                throw TvxError(QStringLiteral("keine Zeile %1").arg(w.value(1)));
            if (befehl == QLatin1String("zeile"))
                return QStringLiteral("ok ") + q->value(QStringLiteral("Farbmarkierung")).toString();
            const int wert = w.value(2).toInt();
            QWidget *bild = wert == 0 ? static_cast<QWidget *>(u->Panel9) : u->bilder.at(wert - 1);
            QTest::mouseDClick(bild, Qt::LeftButton, {}, QPoint(8, 8));
            QApplication::processEvents();
            return antwort(vorher);
        }
        if (befehl == QLatin1String("oeffnen")) {
            if (w.value(1) == QLatin1String("firma")) {
                m->pc_main->setCurrentWidget(m->ts_druck);
                QApplication::processEvents();
                return antwort(vorher);
            }
            QPushButton *knopf = w.value(1) == QLatin1String("kunde") ? m->btn_kunden : m->btn_artikel;
            if (knopf->isVisible())
                klick(knopf);
            else
                knopf->click();
            QWidget *f = fenster(w.value(1));
            if (w.value(1) == QLatin1String("kunde"))
                Kundenfenster()->Ansteuern(w.value(2));
            else
                Artikelfenster()->Ansteuern(w.value(2));
            QApplication::processEvents();
            return antwort(vorher, f->isVisible() ? QStringLiteral("ok") : QStringLiteral("zu"));
        }
        if (befehl == QLatin1String("tippen")) {
            tippen(feld(w.value(1), w.value(2)), w.mid(3).join(QLatin1Char(' ')));
            return antwort(vorher);
        }
        if (befehl == QLatin1String("speichern")) {
            speichern(w.value(1));
            return antwort(vorher);
        }
        if (befehl == QLatin1String("schliessen")) {
            fenster(w.value(1))->close();
            QApplication::processEvents();
            return antwort(vorher,
                           fenster(w.value(1))->isVisible() ? QStringLiteral("offen") : QStringLiteral("ok"));
        }
        if (befehl == QLatin1String("abbrechen")) {
            daten(w.value(1))->cancel();
            QApplication::processEvents();
            return antwort(vorher);
        }
        if (befehl == QLatin1String("wert")) {
            const Dataset *d = daten(w.value(1));
            const char *zustand = d->state() == Dataset::State::Edit     ? "Edit"
                                  : d->state() == Dataset::State::Insert ? "Insert"
                                                                         : "Browse";
            return QStringLiteral("ok %1|%2")
                .arg(feld(w.value(1), w.value(2))->text(), QLatin1String(zustand));
        }
        if (befehl == QLatin1String("kette")) {
            const QString f = w.value(1), name = w.value(2), praefix = w.value(3);
            const int anzahl = w.value(4).toInt();
            QLineEdit *e = feld(f, name);
            Dataset *d = daten(f);
            QStringList gelandet;
            int konflikte = 0;
            for (int i = 0; i < anzahl; ++i) {
                // what this workstation has as read: after a refusal, the row as it is now
                d->cancel();
                const QString gelesen = e->text();
                const QString neu = QStringLiteral("%1-%2").arg(praefix).arg(i);
                const qsizetype schon = dialoge.shown.size();
                tippen(e, neu);
                speichern(f);
                if (dialoge.shown.size() > schon) {
                    if (dialoge.shown.last().text != txt("kw_61"))
                        return QStringLiteral("fehler ") + dialoge.shown.last().text.simplified();
                    ++konflikte;
                    if (e->text() != neu) // the typing stays
                        return QStringLiteral("fehler Eingabe verloren: ") + e->text();
                } else {
                    gelandet << gelesen + QLatin1Char('>') + neu;
                }
                if (f == QLatin1String("firma")) {
                    m->pc_main->setCurrentWidget(m->ts_druck);
                    QApplication::processEvents();
                }
            }
            return QStringLiteral("ok %1|%2").arg(konflikte).arg(gelandet.join(QLatin1Char('|')));
        }
        return QStringLiteral("fehler unbekannter Befehl ") + befehl;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString art = QString::fromLocal8Bit(argv[1]);
    const QString ziel = QString::fromLocal8Bit(argv[2]);
    try {
        // settings and standard paths of this workstation only
        TestProgrammordner eigen(TestProgrammordner::Daten::Klein, TestProgrammordner::Modul::NichtOeffnen);
        setProgrammordner(art == QLatin1String("datei") ? ziel : eigen.ordner());
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        st.clear();
        st.setValue(QStringLiteral("Tfrm_main/cb_ersterstart_Checked"), QStringLiteral("0"));
        if (art == QLatin1String("server")) {
            PgZugang z = TestServer::verwaltung();
            TDatenbankWahl wahl;
            wahl.art = TDatenbankWahl::Art::Server;
            wahl.host = z.host;
            wahl.port = z.port;
            wahl.datenbank = ziel;
            wahl.benutzer = z.benutzer;
            wahl.speichern(st);
            KennwortAbfrage = [](int) { return TestServer::passwort(); };
        }
        st.sync();
        ScriptedDialogs dialoge;
        Dialogs::install(&dialoge);
        auto programm = std::make_unique<TProgrammfenster>();
        Platz p{programm->main.get(), dialoge};
        p.m->show();
        if (!QTest::qWaitForWindowExposed(p.m) || p.m->startupFailed()) {
            std::fprintf(stderr, "Start misslungen: %s\n", qPrintable(dialoge.lastText()));
            return 1;
        }
        sag(QStringLiteral("bereit"));
        std::string zeile;
        while (std::getline(std::cin, zeile)) {
            const QStringList w = QString::fromStdString(zeile).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (w.isEmpty())
                continue;
            if (w.first() == QLatin1String("ende"))
                break;
            try {
                sag(p.ausfuehren(w));
            } catch (const TvxError &e) {
                sag(QStringLiteral("fehler ") + e.text().simplified());
            }
        }
        programm.reset();
        Dialogs::install(nullptr);
        Sprache::clearRegistry();
        return 0;
    } catch (const TvxError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
