#pragma once
// What issuing hands its document to: the invoice run through RechnungAusgeben
// with the print settings, the e-mail folder and the mail program, and the
// capture preview.
#include "capture/u_ausstellen.h"

class TERechnungen;

// "Drucken" prints without a dialog, "Email " writes the PDF into the e-mail
// folder (with the e-invoice when the setting asks for it) and hands it to the
// mail program after the commit.
class TRechnungsausstellung : public TAusstellung {
public:
    explicit TRechnungsausstellung(TERechnungen &erechnungen) : m_erechnungen(erechnungen) {}

    TAusgabeFolge rechnungAusgeben(const TEinstellungen &einstellungen, int firma, int periode_re,
                                   int rechnung_nr, bool email) override;
    void emailOrdnerLeeren() override;
    void mailPruefen(int firma, int kunde) override;
    void rechnungMailen(int firma, int kunde, const QString &betreff, const QStringList &dateien,
                        const QString &text) override;
    void vorschauZeigen(TErfassung &e) override;

private:
    TERechnungen &m_erechnungen;
};
