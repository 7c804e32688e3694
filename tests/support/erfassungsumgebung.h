#pragma once
// The capture tab's environment for tests that build the tab without the
// program's wiring: a settings record of their own, the master-data windows
// recorded instead of shown, the text dialogs as the test scripts them.
#include "services/u_einstellungen.h"
#include "capture/u_ausstellen.h"
#include "capture/u_erfassung.h"

#include "richtext/u_kopftext.h"

#include <QStringList>
#include <functional>
#include <optional>

struct TTestumgebung : TErfassungsumgebung {
    TEinstellungen werte;
    const TEinstellungen *quelle = &werte; // a main window's record, where the test has one
    QStringList kundenfenster;             // numbers the customer window was asked to move to
    QStringList artikelfenster;            // numbers the article window was asked to move to
    // unset: the dialog is closed without transfer
    std::function<std::optional<QStringList>(const QString &caption, const QString &uebergabe,
                                             const QStringList &zeilen)>
        kopftext;
    std::function<void(Dataset *positionen, const QString &feld)> zusatztext;

    const TEinstellungen &einstellungen() const override { return *quelle; }
    std::optional<QStringList> kopftextBearbeiten(const QString &caption, const QString &uebergabe,
                                                  const QStringList &zeilen) override
    {
        return kopftext ? kopftext(caption, uebergabe, zeilen) : std::nullopt;
    }
    void zusatztextBearbeiten(Dataset *positionen, const QString &feld) override
    {
        if (zusatztext)
            zusatztext(positionen, feld);
    }
    void kundenfensterZeigen(const QString &kunde) override { kundenfenster << kunde; }
    void artikelfensterZeigen(const QString &artikel) override { artikelfenster << artikel; }

    // The header text dialog as the program runs it.
    void kopftextDialog(Tfrm_kopftext *dialog)
    {
        kopftext = [dialog](const QString &caption, const QString &uebergabe,
                            const QStringList &zeilen) -> std::optional<QStringList> {
            QStringList text = zeilen;
            if (!KopftextBearbeiten(dialog, text, caption, uebergabe))
                return std::nullopt;
            return text;
        };
    }
};

// Issuing without printer or mail program: every call is recorded in `ablauf`,
// the document counts as rendered and there is nothing to deliver.
struct TTestausstellung : TAusstellung {
    QStringList ablauf;
    TAusgabeFolge rechnungAusgeben(const TEinstellungen &, int firma, int periode_re, int rechnung_nr,
                                   bool email) override
    {
        ablauf
            << QStringLiteral("ausgeben %1 %2 %3 %4").arg(firma).arg(periode_re).arg(rechnung_nr).arg(email);
        return TAusgabeFolge{true, {}};
    }
    void emailOrdnerLeeren() override { ablauf << QStringLiteral("leeren"); }
    void mailPruefen(int, int) override { ablauf << QStringLiteral("pruefen"); }
    void rechnungMailen(int, int, const QString &, const QStringList &, const QString &) override
    {
        ablauf << QStringLiteral("mailen");
    }
    void vorschauZeigen(TErfassung &) override { ablauf << QStringLiteral("vorschau"); }
};
