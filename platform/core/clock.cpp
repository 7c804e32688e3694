#include "platform/core/clock.h"

#include <limits>

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    if (g_fixed.isValid())
        return g_fixed;
    // Second precision: what the database stores. A save asks once per row, so
    // the local time of a second is worked out once (each working-out consults
    // the time zone).
    thread_local qint64 sekunde = std::numeric_limits<qint64>::min();
    thread_local QDateTime ortszeit;
    const qint64 jetzt = QDateTime::currentSecsSinceEpoch();
    if (jetzt != sekunde) {
        ortszeit = QDateTime::fromSecsSinceEpoch(jetzt);
        sekunde = jetzt;
    }
    return ortszeit;
}

QDate Clock::today() { return now().date(); }

void Clock::setFixed(const QDateTime &t) { g_fixed = t; }
