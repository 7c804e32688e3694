#pragma once
// What issuing hands its document to: the invoice run through RechnungAusgeben
// with the print settings, and the recipient check of "Email ".
#include "capture/u_ausstellen.h"

// The issuing's document run through RechnungAusgeben with the print settings:
// "Drucken" prints without a dialog, "Email " writes the PDF into the e-mail
// folder. The mail hand-over is left unset here.
TAusstellung AusstellungMitRechnungAusgeben();
