/*
 * Tests the header text dialog and the text entry dialog. Tfrm_kopftext edits a list of lines
 * through KopftextBearbeiten, which returns whether the text was transferred. Tfrm_texteerfassen
 * binds a rich text editor with its toolbar to a Dataset field. whileModal schedules the user
 * actions to run inside each dialog's event loop before exec starts. initTestCase points settings
 * at a temporary folder and fills a table whose four rows hold an RTF text, a plain two-line text,
 * NULL and a bold 14 pt RTF text.
 */
#include "services/u_global.h"
#include "services/u_sprache.h"
#include "platform/dataset/dataset.h"
#include "platform/rtf/rtf.h"
#include "platform/sql/sqlutil.h"
#include "richtext/richtextbinding.h"
#include "richtext/trichtexttoolbar.h"
#include "richtext/u_kopftext.h"
#include "richtext/u_texteerfassen.h"

#include <QComboBox>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Runs body once the modal dialog is up; body must close it. A stuck dialog
// is closed after a while so that a failing test cannot hang the run.
void whileModal(QDialog *dialog, const std::function<void()> &body)
{
    // The single-shot runs inside the dialog's own event loop once exec has started. A QVERIFY
    // failure returns only from the lambda, so body is then skipped.
    QTimer::singleShot(0, dialog, [dialog, body] {
        QVERIFY(dialog->isVisible());
        body();
    });
    // The guard fires only if the dialog is still open after 10 seconds. Both timers use the
    // dialog as context, so they are dropped when it is destroyed.
    QTimer::singleShot(10000, dialog, [dialog] {
        if (dialog->isVisible())
            dialog->reject();
    });
}

void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

// A picture of the window as shown, into TVX_BILDER when that names a folder.
void bild(QWidget *w, const QString &name)
{
    const QString ordner = qEnvironmentVariable("TVX_BILDER");
    if (ordner.isEmpty())
        return;
    // Pending events are processed before the grab so that the picture shows the current layout
    // and focus.
    QCoreApplication::processEvents();
    w->grab().save(ordner + QLatin1Char('/') + name);
}

// Row 1 of the table; "2 Stunden" is bold, which later checks use to confirm that formatting
// survives an edit.
const char *const kRtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                         "\\viewkind4\\uc1\\pard\\f0\\fs20 Montage vor Ort, \\b 2 Stunden\\b0\\par\r\n}\r\n";

} // namespace

class TestTextDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Saved window geometry goes into the temporary folder, so positionIsRemembered starts
        // clean and leaves nothing behind.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
        m_db = openSqlCipher("texte", m_dir.filePath("TORVANEXDB_Lokal.mdb"), {}, true);
        execSql(m_db, "CREATE TABLE Artikelpositionen (ID_Artikelpositionen INTEGER PRIMARY KEY, "
                      "Position_X INTEGER, Zusatztext1 MEMO)");
        // The RTF is bound as a parameter, so its backslashes and braces need no SQL quoting.
        execSql(m_db, "INSERT INTO Artikelpositionen VALUES (1, 1, :t)", {{"t", QString(kRtf)}});
        // A plain, non-RTF text with a CRLF line break; the editor shows it with a single "\n".
        execSql(m_db, "INSERT INTO Artikelpositionen VALUES (2, 2, 'Nur Text\r\nzweite Zeile')");
        execSql(m_db, "INSERT INTO Artikelpositionen VALUES (3, 3, NULL)");
        execSql(
            m_db, "INSERT INTO Artikelpositionen VALUES (4, 4, :t)",
            {{"t", QString("{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0\\fs28\\b Fett\\b0  normal\\par}")}});
    }

    // --- header text dialog -------------------------------------------------------

    void kopftextCaptionsAndFocus()
    {
        Tfrm_kopftext dlg;
        QCOMPARE(dlg.objectName(), QString("frm_kopftext"));
        QCOMPARE(dlg.windowTitle(), QString("Kopftext erfassen"));
        QCOMPARE(dlg.findChild<QPushButton *>("btn_uebergeben")->text(),
                 QString::fromUtf8("K O P F T E X T    Ü B E R G E B E N"));
        QCOMPARE(dlg.findChild<QPushButton *>("btn_close")->text(), QString("Schliessen"));
        // The dialog registers itself under "Kopftexte" while it exists.
        QCOMPARE(Sprache::window("Kopftexte"), &dlg);
        QStringList lines{"Herzlichen Dank"};
        bool focused = false;
        QString title, button;
        whileModal(&dlg, [&] {
            QTRY_VERIFY(dlg.editor()->hasFocus());
            // uebergeben() is empty until a transfer, so being in the loop without one counts as
            // part of the expected state.
            focused = !dlg.uebergeben();
            title = dlg.windowTitle();
            button = dlg.transferButton()->text();
            bild(&dlg, QStringLiteral("kopftext.png"));
            click(dlg.findChild<QPushButton *>("btn_close"));
        });
        // The title and button caption come from the arguments, trailing apostrophe included.
        // Closing returns false.
        QVERIFY(!KopftextBearbeiten(&dlg, lines, "Abschlusstext erstellen'",
                                    QString::fromUtf8("F U S S T E X T    Ü B E R G E B E N")));
        QVERIFY(focused);
        QCOMPARE(title, QString("Abschlusstext erstellen'"));
        QCOMPARE(button, QString::fromUtf8("F U S S T E X T    Ü B E R G E B E N"));
    }

    void kopftextCloseKeepsText()
    {
        Tfrm_kopftext dlg;
        QStringList lines{"Herzlichen Dank für ihr Vertrauen in unsere Dienstleistungen."};
        whileModal(&dlg, [&] {
            QTest::keyClick(dlg.editor(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(dlg.editor(), Qt::Key_Return);
            QTest::keyClicks(dlg.editor(), "geaendert");
            click(dlg.findChild<QPushButton *>("btn_close"));
        });
        // Text typed before Close is thrown away, so lines keeps its single entry and nothing
        // counts as transferred.
        QVERIFY(!KopftextBearbeiten(&dlg, lines, "Kopftext erstellen", "K O P F T E X T"));
        QCOMPARE(lines, QStringList{"Herzlichen Dank für ihr Vertrauen in unsere Dienstleistungen."});
        QVERIFY(!dlg.uebergeben());

        // Escape (closing the window) behaves the same
        whileModal(&dlg, [&] {
            QTest::keyClicks(dlg.editor(), "x");
            QTest::keyClick(dlg.editor(), Qt::Key_Escape);
        });
        QVERIFY(!KopftextBearbeiten(&dlg, lines, "Kopftext erstellen", "K O P F T E X T"));
        QCOMPARE(lines.size(), 1);
    }

    void kopftextTransfer_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed"); // "" = delete everything
        QTest::addColumn<QStringList>("after");
        QTest::newRow("emptied") << QStringList{"Bitte den Betrag", "innerhalb von 14 Tagen überweisen"} << ""
                                 << QStringList{};
        // A trailing newline yields a trailing empty line, so "Zeile 1\n\nZeile 3\n" becomes four
        // entries. Emptying the editor gives an empty list, not one empty string.
        QTest::newRow("lines with empty ones") << QStringList{} << "Zeile 1\n\nZeile 3\n"
                                               << QStringList{"Zeile 1", "", "Zeile 3", ""};
        QTest::newRow("unchanged") << QStringList{"a", "", "b"} << "keep" << QStringList{"a", "", "b"};
    }
    void kopftextTransfer()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        Tfrm_kopftext dlg;
        QStringList lines = before;
        whileModal(&dlg, [&] {
            QPlainTextEdit *ed = dlg.editor();
            // "keep" leaves the editor untouched, so transferring returns the original lines,
            // empty entry included.
            if (typed != "keep") {
                QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(ed, Qt::Key_Delete);
                for (QChar c : typed) {
                    if (c == '\n')
                        QTest::keyClick(ed, Qt::Key_Return);
                    else
                        QTest::keyClicks(ed, QString(c));
                }
            }
            click(dlg.transferButton());
        });
        QVERIFY(KopftextBearbeiten(&dlg, lines, "Kopftext erstellen", "K O P F T E X T"));
        QCOMPARE(lines, after);
        QVERIFY(dlg.uebergeben());
        QCOMPARE(*dlg.uebergeben(), after);
    }

    // --- text entry dialog --------------------------------------------------------

    void texteerfassenLayout()
    {
        Tfrm_texteerfassen dlg;
        QCOMPARE(dlg.objectName(), QString("frm_texteerfassen"));
        QCOMPARE(dlg.windowTitle(), QString("Texte erfassen"));
        QCOMPARE(dlg.findChild<QPushButton *>("btn_uebergeben")->text(),
                 QString::fromUtf8("T E X T    Ü B E R G E B E N"));
        QCOMPARE(dlg.findChild<QPushButton *>("btn_close")->text(), QString("Schliessen"));
        QVERIFY(dlg.findChild<QTextEdit *>("rt_text"));
        QCOMPARE(dlg.toolbar()->fontNameCombo()->width(), 268);
        QCOMPARE(Sprache::window("Texterfassen"), &dlg);
        // Without a data source the editor is read-only.
        QVERIFY(dlg.editor()->isReadOnly()); // nothing bound yet
    }

    void texteerfassenEditsFieldInPlace_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("transfer") << "btn_uebergeben";
        QTest::newRow("close") << "btn_close";
    }
    void texteerfassenEditsFieldInPlace()
    {
        QFETCH(QString, button);
        Dataset ds(m_db);
        ds.setSql("select * from Artikelpositionen order by Position_X");
        // Row 1, the bold RTF text, is current after opening.
        ds.open();
        Tfrm_texteerfassen dlg;
        dlg.setDataSource(&ds);
        QCOMPARE(dlg.editor()->toPlainText(), QString("Montage vor Ort, 2 Stunden"));
        whileModal(&dlg, [&] {
            QTRY_VERIFY(dlg.editor()->hasFocus());
            // Focus and looking leave the dataset in Browse; only the first typed change switches
            // it to Edit.
            QCOMPARE(ds.state(), Dataset::State::Browse); // looking changes nothing
            QTest::keyClick(dlg.editor(), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(dlg.editor(), " inkl. Anfahrt");
            QCOMPARE(ds.state(), Dataset::State::Edit);
            bild(&dlg, QStringLiteral("texteerfassen_%1.png").arg(button));
            click(dlg.findChild<QPushButton *>(button));
        });
        // Both the transfer and the close button leave the edit in the dataset field; only post()
        // then writes it to the table.
        dlg.exec();
        QCOMPARE(Rtf::toPlainText(ds.asString("Zusatztext1")),
                 QString("Montage vor Ort, 2 Stunden inkl. Anfahrt"));
        QVERIFY(ds.asString("Zusatztext1").contains("\\b 2 Stunden")); // formatting kept
        ds.post();
        QSqlQuery q(m_db);
        QVERIFY(q.exec("select Zusatztext1 from Artikelpositionen where ID_Artikelpositionen = 1")
                && q.next());
        QCOMPARE(Rtf::toPlainText(q.value(0).toString()),
                 QString("Montage vor Ort, 2 Stunden inkl. Anfahrt"));
        // Restores row 1 so that the next data row and later tests start from kRtf again.
        execSql(m_db, "UPDATE Artikelpositionen SET Zusatztext1 = :t WHERE ID_Artikelpositionen = 1",
                {{"t", QString(kRtf)}});
    }

    void texteerfassenFollowsPosition()
    {
        Dataset ds(m_db);
        ds.setSql("select * from Artikelpositionen order by Position_X");
        ds.open();
        Tfrm_texteerfassen dlg;
        dlg.setDataSource(&ds);
        // Row 2, the plain text; loading it does not put the dataset into Edit.
        ds.next();
        QCOMPARE(dlg.editor()->toPlainText(), QString("Nur Text\nzweite Zeile"));
        QCOMPARE(ds.state(), Dataset::State::Browse);

        // formatting through the toolbar is an edit of the field as well
        whileModal(&dlg, [&] {
            // Home then Right places the caret inside "Nur", so bold covers that word. Position 2
            // reads the character at index 1, inside "Nur", and position 6 reads one in "Text".
            QTest::keyClick(dlg.editor(), Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(dlg.editor(), Qt::Key_Right);
            click(dlg.toolbar()->findChild<QToolButton *>("BoldButton"));
            click(dlg.findChild<QPushButton *>("btn_close"));
        });
        dlg.exec();
        QCOMPARE(ds.state(), Dataset::State::Edit);
        const QString rtf = ds.asString("Zusatztext1");
        // The plain field comes back as RTF once formatting has been applied.
        QVERIFY2(Rtf::isRtf(rtf), qPrintable(rtf));
        QTextDocument back;
        Rtf::read(rtf, &back);
        QTextCursor c(&back);
        c.setPosition(2);
        QVERIFY(c.charFormat().fontWeight() == QFont::Bold);
        c.setPosition(6);
        QVERIFY(c.charFormat().fontWeight() != QFont::Bold);
        // Discards the edit so the row keeps its plain text.
        ds.cancel();

        // an empty position shows an empty editor; clearing a text stores an empty field
        ds.next();
        QCOMPARE(dlg.editor()->toPlainText(), QString());
        ds.first();
        whileModal(&dlg, [&] {
            QTest::keyClick(dlg.editor(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(dlg.editor(), Qt::Key_Delete);
            click(dlg.findChild<QPushButton *>("btn_uebergeben"));
        });
        dlg.exec();
        // Clearing row 1 and transferring stores an empty string; cancel then reverts it, and the
        // editor reloads the original text.
        QCOMPARE(ds.value("Zusatztext1").toString(), QString());
        ds.cancel();
        QCOMPARE(dlg.editor()->toPlainText(), QString("Montage vor Ort, 2 Stunden"));

        // moving to another position refreshes the toolbar from its text
        auto *bold = dlg.toolbar()->findChild<QToolButton *>("BoldButton");
        QVERIFY(!bold->isChecked());
        // Row 4 is bold Courier New at \fs28, so the toolbar has to show bold, 14 and that family
        // without any caret movement.
        ds.last();
        QCOMPARE(dlg.editor()->toPlainText(), QString("Fett normal"));
        QVERIFY(bold->isChecked());
        QCOMPARE(dlg.toolbar()->fontSizeSpin()->value(), 14);
        QCOMPARE(dlg.toolbar()->fontNameCombo()->currentText(), QString("Courier New"));
        ds.first();
        QVERIFY(!bold->isChecked());
        QCOMPARE(ds.state(), Dataset::State::Browse);

        // Unbinding makes the editor read-only again.
        dlg.setDataSource(nullptr);
        QVERIFY(dlg.editor()->isReadOnly());
    }

    // each dialog keeps its own size
    void positionIsRemembered()
    {
        {
            // These dialogs are rejected and destroyed at the end of the block. New instances must
            // then open at the sizes set here, kept separately for each dialog type.
            Tfrm_kopftext kopf;
            kopf.show();
            kopf.move(123, 87);
            kopf.resize(500, 250);
            kopf.reject();
            Tfrm_texteerfassen text;
            text.show();
            text.resize(610, 300);
            text.reject();
        }
        Tfrm_kopftext kopf;
        kopf.show();
        QCOMPARE(kopf.size(), QSize(500, 250));
        kopf.reject();
        Tfrm_texteerfassen text;
        text.show();
        QCOMPARE(text.size(), QSize(610, 300));
        text.reject();
    }

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

QTEST_MAIN(TestTextDialogs)
#include "tst_textdialogs.moc"
