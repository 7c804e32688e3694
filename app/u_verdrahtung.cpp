#include "services/u_einstellungen.h"
#include "services/u_global.h"
#include "services/u_land.h"
#include "services/u_strings.h"
#include "capture/u_ausstellen.h"
#include "app/u_main.h"
#include "app/u_programm.h"
#include "capture/u_erfassung.h"
#include "einvoice/u_erechnung.h"
#include "maintenance/u_datenbankinitialisieren.h"
#include "maintenance/u_sqlkonsole.h"
#include "masterdata/u_artikelstammdaten.h"
#include "masterdata/u_kundenstammdaten.h"
#include "output/u_pdfmail.h"
#include "output/u_uebersicht.h"
#include "output/u_ausstellungsausgabe.h"
#include "output/u_vorschauanzeigen.h"
#include "output/udm_rechnungen.h"
#include "platform/widgets/guarded.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/radiogroup.h"
#include "richtext/u_kopftext.h"
#include "richtext/u_texteerfassen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <optional>

namespace {
// Shows a master-data window, with its hand-over button only when the capture
// asks for a number, and moves it to that number (a failed move is ignored).
template <class Fenster> void stammfensterZeigen(Fenster *fenster, bool uebergabe, const QString &nummer = {})
{
    if (!fenster)
        return;
    fenster->btn_uebergeben->setVisible(uebergabe);
    fenster->show();
    fenster->raise();
    fenster->activateWindow();
    if (uebergabe && !nummer.isEmpty())
        fenster->Ansteuern(nummer);
}

// The capture tab's view of the program: the main window's settings, the text
// dialogs and the master-data windows.
class TProgrammumgebung : public TErfassungsumgebung {
public:
    explicit TProgrammumgebung(Tfrm_main *m) : m_main(m) {}

    const TEinstellungen &einstellungen() const override { return m_main->einstellungen(); }

    std::optional<QStringList> kopftextBearbeiten(const QString &caption, const QString &uebergabe,
                                                  const QStringList &zeilen) override
    {
        if (!frm_kopftext)
            return std::nullopt;
        QStringList text = zeilen;
        if (!KopftextBearbeiten(frm_kopftext, text, caption, uebergabe))
            return std::nullopt;
        return text;
    }

    void zusatztextBearbeiten(Dataset *positionen, const QString &feld) override
    {
        if (!frm_texteerfassen)
            return;
        frm_texteerfassen->setDataSource(positionen, feld);
        frm_texteerfassen->exec();
    }

    void kundenfensterZeigen(const QString &kunde) override
    {
        stammfensterZeigen(Kundenfenster(), true, kunde);
    }
    void artikelfensterZeigen(const QString &artikel) override
    {
        stammfensterZeigen(Artikelfenster(), true, artikel);
    }

private:
    Tfrm_main *m_main;
};

// The first start's language choice: frm_land, taken over into rg_sprache.
class TLandwahl : public TSprachwahl {
public:
    void ersterStart(Tfrm_main &m) override
    {
        frm_land->setUebernahmeZiel([&m](int index) { m.rg_sprache->setItemIndex(index); });
        frm_land->exec();
    }
};

// "Rechnung Vorschau" of the customer window: the selected invoice on screen.
class TRechnungBildschirm : public TRechnungsanzeige {
public:
    explicit TRechnungBildschirm(const TEinstellungen &einstellungen) : m_einstellungen(einstellungen) {}
    void rechnungZeigen(int firma, int periode, int nummer) override
    {
        TRechnungsausgabe a = TRechnungsausgabe::Druckeinstellungen(m_einstellungen);
        a.suffixW = true;
        a.drucken = true;
        a.bildschirm = true;
        RechnungAusgeben(firma, periode, nummer, a);
    }

private:
    const TEinstellungen &m_einstellungen;
};

// The program's own parts behind the windows and what the main window calls on
// its tabs. Created before the main window and owned by it; verdrahten builds
// the tabs before it hands the window out, so they are set whenever it calls.
class TProgrammteile : public QObject, public THauptfensterTeile {
public:
    explicit TProgrammteile(const TVerdrahtung &ersatz)
        : m_sprachwahl(ersatz.sprachwahl ? *ersatz.sprachwahl : m_landwahl)
    {
    }
    void fertigstellen(Tfrm_main *m)
    {
        setParent(m);
        umgebung.emplace(m);
        anzeige.emplace(m->einstellungen());
        m_main = m;
    }

    void ersterStartSprache() override { m_sprachwahl.ersterStart(*m_main); }
    void pickerAufbauen() override
    {
        erfassung->PickerAufbauen();
        // the first thing a user types is a customer number
        erfassung->ed_kunde_re->setFocus(Qt::OtherFocusReason);
    }
    void erfassungGezeigt() override { erfassung->PickerOeffnen(); }
    void uebersichtGezeigt() override { uebersicht->Oeffnen(); }

    std::optional<TProgrammumgebung> umgebung;
    std::optional<TRechnungBildschirm> anzeige;
    EInvoice::Ausgabe erechnungen;
    TRechnungsausstellung ausstellung{erechnungen};
    TErfassung *erfassung = nullptr;
    TUebersicht *uebersicht = nullptr;

private:
    TLandwahl m_landwahl;
    TSprachwahl &m_sprachwahl;
    Tfrm_main *m_main = nullptr;
};
} // namespace

THauptfenster verdrahten(const TVerdrahtung &ersatz)
{
    auto teile = std::make_unique<TProgrammteile>(ersatz);
    THauptfenster h;
    h.main = std::make_unique<Tfrm_main>(*teile);
    Tfrm_main *m = h.main.get();
    teile->fertigstellen(m); // from here the main window owns them
    TProgrammteile *eigene = teile.release();
    TErfassungsumgebung &umgebung = ersatz.umgebung ? *ersatz.umgebung : *eigene->umgebung;
    TAusstellung &ausstellung = ersatz.ausstellung ? *ersatz.ausstellung : eigene->ausstellung;
    TERechnungen &erechnungen = ersatz.erechnungen ? *ersatz.erechnungen : eigene->erechnungen;
    h.rechnungsanzeige = &*eigene->anzeige;

    // a post refused for another workstation's change speaks the user's language
    Dataset::updateConflictText = [] { return txt("kw_61"); };
    // the hand-over buttons show only when the capture opens the windows
    QObject::connect(m->btn_artikel, &QPushButton::clicked, m,
                     [] { stammfensterZeigen(Artikelfenster(), false); });
    QObject::connect(m->btn_kunden, &QPushButton::clicked, m,
                     [] { stammfensterZeigen(Kundenfenster(), false); });
    // database maintenance: the fresh start and the console of the hidden panel
    QObject::connect(m->btn_datenbankleeren, &QPushButton::clicked, m,
                     [] { guarded([] { btn_datenbankleerenClick(frm_datenbankinitialisieren); }); });
    new TSqlKonsole(m->pnl_sql);

    // the capture tab with its pickers, issuing and preview
    auto *erf = new TErfassung(m->ts_erfassung, umgebung, ausstellung);
    eigene->erfassung = erf;
    h.erfassung = erf;
    m->ed_datum_re = erf->ed_datum_re;
    m->ed_periode_re = erf->ed_periode_re;
    m->re_fusstext_re = erf->re_fusstext_re;
    // the footer's status line says what went out
    QObject::connect(erf, &TErfassung::zugestellt, m, [m](int nummer, bool email) {
        m->Statusmeldung(txt(email ? "ui_7" : "ui_6").arg(nummer));
    });

    // the overview tab, opened whenever it becomes the active page
    auto *uebersicht = new TUebersicht(m->ts_uebersicht, m->einstellungen(), erechnungen);
    eigene->uebersicht = uebersicht;
    // the legend texts are settings; the main window binds them at start-up
    const QList<QLineEdit **> legenden = {&m->ed_markergruen, &m->ed_markerrot1,   &m->ed_markerrot2,
                                          &m->ed_markerrot3,  &m->ed_markerrot,    &m->ed_markergelb,
                                          &m->ed_markerblau,  &m->ed_markerneutral};
    for (int i = 0; i < legenden.size() && i < uebersicht->legenden.size(); ++i)
        *legenden[i] = uebersicht->legenden[i];
    return h;
}
