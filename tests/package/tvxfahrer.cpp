// A driver loaded into the installed program as a Qt generic plugin
// (QT_QPA_GENERIC_PLUGINS=tvxfahrer): it walks the first start and issues one
// invoice the way a user would, finding every control by its object name, and
// writes what happened into the file TVX_FAHRER_BERICHT. The password comes
// from the file TVX_FAHRER_KENNWORT, never from the environment or a command line.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

QWidget *finden(const char *name)
{
    // Each top-level window is tried in the order Qt lists them, and the first match wins; a
    // nullptr result makes the calling step return false and try again on the next tick.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // A matching window only has to be visible.
        if (w->objectName() == QLatin1String(name) && w->isVisible())
            return w;
        // findChild returns the first descendant with that name; if that one is hidden or
        // disabled, the search moves on to the next window and does not look at other children of
        // this one.
        if (QWidget *c = w->findChild<QWidget *>(QString::fromLatin1(name));
            c && c->isVisible() && c->isEnabled())
            return c;
    }
    return nullptr;
}

// Runs the steps of m_schritte in order, one attempt per timer tick, and advances only when a step
// reports success.
class Fahrer : public QObject {
public:
    Fahrer()
    {
        // If TVX_FAHRER_KENNWORT is unset or the file cannot be read, m_kennwort stays empty;
        // trimmed() drops a trailing newline from the file.
        QFile f(qEnvironmentVariable("TVX_FAHRER_KENNWORT"));
        if (f.open(QIODevice::ReadOnly))
            m_kennwort = QString::fromUtf8(f.readAll()).trimmed();
        // The order here is the order the program's screens appear in; m_schritt indexes into this
        // list.
        m_schritte = {
            [this] { return sprache(); },    [this] { return ersteinrichtung(); },
            [this] { return stammdaten(); }, [this] { return erfassen(); },
            [this] { return artikel(); },    [this] { return menge(); },
            [this] { return drucken(); },    [this] { return fertig(); },
        };
        connect(&m_uhr, &QTimer::timeout, this, [this] { weiter(); });
        // Each 100 ms tick calls weiter, which starts at most one step.
        m_uhr.start(100);
    }

private:
    // each step returns true when it is done; it is tried again until then
    bool sprache()
    {
        QWidget *f = finden("frm_land");
        if (!f)
            return false;
        // Picks the first language option, then confirms the form.
        QTest::mouseClick(f->findChild<QAbstractButton *>(QStringLiteral("rg_sprache_item0")),
                          Qt::LeftButton);
        QTest::mouseClick(f->findChild<QAbstractButton *>(QStringLiteral("btn_uebernehmen")), Qt::LeftButton);
        return true;
    }
    bool ersteinrichtung()
    {
        QWidget *f = finden("frm_ersteinrichtung");
        if (!f)
            return false;
        // Object names of the setup form's line edits, each with the text typed into it; both
        // password fields get the same text.
        const struct {
            const char *name;
            QString wert;
        } felder[] = {{"ed_firma", QStringLiteral("Paket Test GmbH")},
                      {"ed_strasse", QStringLiteral("Teststrasse 1")},
                      {"ed_plz", QStringLiteral("80331")},
                      {"ed_ort", QStringLiteral("Muenchen")},
                      {"ed_land", QStringLiteral("Germany")},
                      {"ed_uid", QStringLiteral("DE123456789")},
                      {"ed_iban", QStringLiteral("DE89 3704 0044 0532 0130 00")},
                      {"ed_kennwort", m_kennwort},
                      {"ed_kennwort2", m_kennwort}};
        for (const auto &feld : felder) {
            auto *e = f->findChild<QLineEdit *>(QString::fromLatin1(feld.name));
            // fehler writes the error, ends the event loop with code 3 and stops the timer, so
            // this step is not retried.
            if (!e)
                return fehler(QStringLiteral("field %1 missing").arg(QLatin1String(feld.name)));
            // Focus is set first so the field has focus while the keys arrive, as it would when a
            // user types.
            e->setFocus();
            QTest::keyClicks(e, feld.wert);
        }
        QTest::mouseClick(f->findChild<QAbstractButton *>(QStringLiteral("btn_ok")), Qt::LeftButton);
        return true;
    }
    // the master data a first invoice needs: one customer and one article
    bool stammdaten()
    {
        // The invoice header field appears only once setup has finished and the main window is up.
        if (!finden("ed_kunde_re"))
            return false;
        // Uses the program's existing connection by name; false means no new open is attempted.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("Datenbank_Verbindung"), false);
        QSqlQuery q(db);
        // The customer gets number 1 and the article gets P1, which is what erfassen and artikel
        // type. If the first insert fails, || skips the second, and q still holds the error of the
        // failed statement.
        if (!q.exec(QStringLiteral(
                "insert into Kundenstamm (Firma, Kunde, Kundengruppe, Name_KU, Zusatzname_KU, "
                "Anrede, Titel, Strasse_Hnr, PLZ, Ort, Land, Suchbegriff, Markierung, EMail1, MWST, "
                "InnerGemLieferung, Skontotage, Skontoprozent, Nettotage, Rabatt, Preisliste, "
                "Zahlschein, Skonto, Mahnung, Uebersetzung, Bruttobetraganzeigen, Sichtbar, "
                "BenutzerSession) values (1, 1, 1, 'Erste Kundin', '', 'Frau', '', 'Marienplatz 1', "
                "'80331', 'München', 'Germany', 'Erste Kundin', 0, '', 1, 0, 0, 0.0, 14, 0.0, 1, 0, "
                "1, 1, 0, 0, 1, '')"))
            || !q.exec(QStringLiteral(
                "insert into Artikelstamm (Artikel, Name_AR, Einheit, Artikelgruppe, Suchbegriff, "
                "Markierung, Preis1, MWST, Skontofaehig, Rabattfaehig, NichtSteuerpflichtig, "
                "Sichtbar) values ('P1', 'Beratung', 'Std', 1, 'Beratung', 0, 80.0, 1, 1, 1, 0, 1)")))
            return fehler(q.lastError().text());
        // Selects the test printer if the combo box exists; otherwise the printer choice is left
        // as it is.
        if (auto *c = qobject_cast<QComboBox *>(finden("cb_drucker_re")))
            c->setCurrentText(QStringLiteral("TVX_PDF"));
        return true;
    }
    bool erfassen()
    {
        auto *e = qobject_cast<QLineEdit *>(finden("ed_kunde_re"));
        if (!e)
            return false;
        e->setFocus();
        // Customer number 1, the row inserted by stammdaten.
        QTest::keyClicks(e, QStringLiteral("1"));
        QTest::mouseClick(qobject_cast<QAbstractButton *>(finden("btn_kopfok_stammkunde_re")),
                          Qt::LeftButton);
        return true;
    }
    bool artikel()
    {
        auto *e = qobject_cast<QLineEdit *>(finden("ed_artikel_re"));
        // The field can exist before the cursor reaches it, so the step waits until the header has
        // been accepted and focus has landed here.
        if (!e || !e->hasFocus())
            return false;
        QTest::keyClicks(e, QStringLiteral("P1"));
        // Tab leaves the field, which runs the program's field-exit handling as a user's Tab
        // would.
        QTest::keyClick(e, Qt::Key_Tab);
        return true;
    }
    bool menge()
    {
        auto *e = qobject_cast<QLineEdit *>(finden("ed_menge_re"));
        if (!e || !e->hasFocus())
            return false;
        // Selecting first makes "2" replace a prefilled quantity instead of being appended to it.
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("2"));
        QTest::keyClick(e, Qt::Key_Tab);
        return true;
    }
    bool drucken()
    {
        auto *b = qobject_cast<QAbstractButton *>(finden("btn_rechnungdrucken"));
        if (!b)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    // back in header mode: the invoice is stored; the program ends as the user ends it
    bool fertig()
    {
        if (!finden("ed_kunde_re"))
            return false;
        bericht(QStringLiteral("ok"));
        // Closing each main window ends the program through its normal close path, not through
        // exit().
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QMainWindow"))
                w->close();
        return true;
    }

    // Returns false so a step can end with "return fehler(...)".
    bool fehler(const QString &text)
    {
        bericht(QStringLiteral("error: ") + text);
        QCoreApplication::exit(3);
        m_uhr.stop();
        return false;
    }
    void bericht(const QString &text)
    {
        // Appending keeps one line per event across the whole run; if the variable is unset or the
        // file cannot be opened, nothing is written.
        QFile f(qEnvironmentVariable("TVX_FAHRER_BERICHT"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(text.toUtf8() + '\n');
    }
    void weiter()
    {
        // Once past the last step the timer is stopped, so later ticks do nothing.
        if (m_schritt >= m_schritte.size()) {
            m_uhr.stop();
            return;
        }
        // a step that opened a message box waits in its event loop; the box
        // is what went wrong, so report it instead of waiting for the time-out
        if (m_imSchritt) {
            // Rejecting the box ends its nested event loop, so the blocked step can return; the
            // step is not counted as done.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                fehler(QStringLiteral("step %1: message box \"%2\"").arg(m_schritt).arg(box->text()));
                box->reject();
            }
            return;
        }
        // without a window manager nobody activates the window, and key focus
        // (which the capture's field exits rely on) goes only to an active one
        QWidget *oben = QApplication::activeModalWidget();
        if (!oben)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QMainWindow") && w->isVisible())
                    oben = w;
        if (oben && !oben->isActiveWindow()) {
            oben->activateWindow();
            // The step waits for the next tick, when the window is active and can take key focus.
            return;
        }
        // Set only for the duration of the call, so a tick that arrives inside a nested event loop
        // knows a step is still running and does not start another one.
        m_imSchritt = true;
        const bool fertig = m_schritte[m_schritt]();
        m_imSchritt = false;
        // m_schritt advances only on success, so a step that returns false is repeated on the next
        // tick.
        if (fertig) {
            bericht(QStringLiteral("step %1 done").arg(m_schritt));
            ++m_schritt;
        }
    }

    QString m_kennwort;
    QList<std::function<bool()>> m_schritte;
    int m_schritt = 0;
    // True while a step function is running.
    bool m_imSchritt = false;
    // Member timer, so it stops with the Fahrer object.
    QTimer m_uhr;
};

class FahrerPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "tvxfahrer.json")
public:
    // Whatever key and specification are passed, a new parentless Fahrer is returned, and its
    // constructor starts the timer right away.
    QObject *create(const QString &, const QString &) override { return new Fahrer; }
};

} // namespace

#include "tvxfahrer.moc"
