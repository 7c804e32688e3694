/*
 * Base dialog that builds the transfer and close buttons captioned from its language section,
 * restores its saved geometry before the first showing and saves the geometry on each close.
 */
#include "richtext/textdialog.h"

#include "services/u_einstellungen.h"
#include "services/u_sprache.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>

TTextdialog::TTextdialog(const QString &objectName, const QString &section, const QString &storage,
                         QWidget *parent)
    : QDialog(parent), m_section(section), m_storage(storage)
{
    setObjectName(objectName);
    setModal(true);
}

QHBoxLayout *TTextdialog::knoepfeBauen()
{
    m_transfer =
        new QPushButton(Sprache::germanCaption(m_section, QStringLiteral("btn_uebergeben_Caption")), this);
    m_transfer->setObjectName(QStringLiteral("btn_uebergeben"));
    m_close = new QPushButton(Sprache::germanCaption(m_section, QStringLiteral("btn_close_Caption")), this);
    m_close->setObjectName(QStringLiteral("btn_close"));
    // Neither button is default or auto-default, so Enter is never taken from the editor by a
    // button.
    for (QPushButton *b : {m_transfer, m_close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Only close is connected here, to reject.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto *zeile = new QHBoxLayout;
    zeile->addWidget(m_transfer, 1);
    zeile->addWidget(m_close);
    return zeile;
}

void TTextdialog::spracheAnmelden() { Sprache::registerWindow(m_section, this); }

void TTextdialog::showEvent(QShowEvent *e)
{
    // Saved geometry is restored only before the first showing requested by the program, so later
    // showings keep the position the dialog had.
    if (!m_placed && !e->spontaneous()) {
        // The organisation name serves as both the organisation and the application name of the
        // settings.
        QSettings st(FormStorage::organisation(), FormStorage::organisation());
        const QByteArray g = st.value(m_storage + QStringLiteral("/Geometrie")).toByteArray();
        if (!g.isEmpty())
            restoreGeometry(g);
        m_placed = true;
    }
    QDialog::showEvent(e);
    if (!e->spontaneous())
        gezeigt();
}

void TTextdialog::done(int result)
{
    QSettings st(FormStorage::organisation(), FormStorage::organisation());
    // Geometry is saved on every close, whether accepted or rejected.
    st.setValue(m_storage + QStringLiteral("/Geometrie"), saveGeometry());
    QDialog::done(result);
}
