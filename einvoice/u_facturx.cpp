// Factur-X / ZUGFeRD: the invoice PDF as PDF/A-3b with the CII XML embedded.
#include "einvoice/u_erechnung.h"
#include "einvoice/u_facturx.h"

#include "services/u_global.h"
#include "services/u_strings.h"
#include "output/u_rechnungsbericht.h"
#include "output/udm_rechnungen.h"
#include "platform/core/clock.h"
#include "platform/core/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace EInvoice {

namespace {

// Name of the attachment in the name tree and the file spec; it matches the DocumentFileName that
// FacturXXmp writes into the XMP.
const char *const kAnhang = "factur-x.xml";

// Escapes &, <, > and quotes, so a title or tool name cannot break the XMP markup it is inserted
// into.
QString xmlText(const QString &s) { return s.toHtmlEscaped(); }

// "D:20240614103000+02'00'"
std::string pdfDatum(const QDateTime &t)
{
    // Offset in minutes: the sign comes first, and the absolute value is split into hours and
    // minutes. For example, UTC-3:30 gives -210, a = 210, so the string ends "-03'30'".
    const int off = t.offsetFromUtc() / 60;
    const QChar vz = off < 0 ? u'-' : u'+';
    const int a = qAbs(off);
    return QStringLiteral("D:%1%2%3'%4'")
        .arg(t.toString(QStringLiteral("yyyyMMddHHmmss")))
        .arg(vz)
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// "2024-06-14T10:30:00+02:00"
QString xmpDatum(const QDateTime &t) { return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate); }

// Reads a string entry of the document info as UTF-8. A missing info dictionary, a missing key or
// a non-string value all give an empty string.
QString infoText(QPDFObjectHandle info, const char *key)
{
    if (!info.isDictionary() || !info.hasKey(key))
        return {};
    QPDFObjectHandle v = info.getKey(key);
    return v.isString() ? QString::fromStdString(v.getUTF8Value()) : QString();
}

} // namespace

// Builds the packet as text and returns it as UTF-8. The three free-text values are escaped, the
// one date fills CreateDate, ModifyDate and MetadataDate, and the Factur-X property values are
// fixed.
QByteArray FacturXXmp(const QString &titel, const QString &ersteller, const QString &produzent,
                      const QDateTime &zeit)
{
    const QString z = xmpDatum(zeit);
    QString x;
    x += QStringLiteral("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n");
    x += QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                        "<pdfaid:part>3</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
                        "</rdf:Description>\n");
    x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                        "<dc:format>application/pdf</dc:format>\n"
                        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                        "</rdf:Description>\n")
             .arg(xmlText(titel));
    x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
                        "<xmp:CreatorTool>%1</xmp:CreatorTool>\n<xmp:CreateDate>%2</xmp:CreateDate>\n"
                        "<xmp:ModifyDate>%2</xmp:ModifyDate>\n<xmp:MetadataDate>%2</xmp:MetadataDate>\n"
                        "</rdf:Description>\n")
             .arg(xmlText(ersteller), z);
    x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
                        "<pdf:Producer>%1</pdf:Producer>\n</rdf:Description>\n")
             .arg(xmlText(produzent));
    // the extension schema that declares the Factur-X properties for PDF/A
    x += QStringLiteral(
        "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
        "  xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
        "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
        "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
        "<pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>\n"
        "<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</"
        "pdfaSchema:namespaceURI>\n"
        "<pdfaSchema:prefix>fx</pdfaSchema:prefix>\n"
        "<pdfaSchema:property><rdf:Seq>\n");
    // PDF/A accepts custom XMP properties only when an extension schema declares them. These four
    // name/description pairs declare the fx properties that are set further down.
    const char *const eigenschaften[4][2] = {
        {"DocumentFileName", "The name of the embedded XML document"},
        {"DocumentType", "The type of the hybrid document in capital letters, e.g. INVOICE or ORDER"},
        {"Version", "The actual version of the standard applying to the embedded XML document"},
        {"ConformanceLevel", "The conformance level of the embedded XML document"},
    };
    for (const auto &e : eigenschaften)
        x += QStringLiteral("<rdf:li rdf:parseType=\"Resource\">\n<pdfaProperty:name>%1</pdfaProperty:name>\n"
                            "<pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
                            "<pdfaProperty:category>external</pdfaProperty:category>\n"
                            "<pdfaProperty:description>%2</pdfaProperty:description>\n</rdf:li>\n")
                 .arg(QLatin1String(e[0]), QLatin1String(e[1]));
    x += QStringLiteral("</rdf:Seq></pdfaSchema:property>\n</rdf:li></rdf:Bag></pdfaExtension:schemas>\n"
                        "</rdf:Description>\n");
    x += QStringLiteral(
        "<rdf:Description rdf:about=\"\" xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\">\n"
        "<fx:DocumentType>INVOICE</fx:DocumentType>\n"
        "<fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>\n"
        "<fx:Version>1.0</fx:Version>\n"
        "<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>\n"
        "</rdf:Description>\n");
    x += QStringLiteral("</rdf:RDF>\n</x:xmpmeta>\n");
    // room for in-place edits, as XMP writers leave it
    x += QString(2000, QLatin1Char(' ')) + QStringLiteral("\n<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

// Checks only for a non-empty /OutputIntents array in the catalog, not full conformance. A file
// that qpdf cannot read yields false, so the caller renders it again.
bool IstPdfA(const QString &pdfDatei)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(pdfDatei).constData());
        QPDFObjectHandle root = pdf.getRoot();
        return root.hasKey("/OutputIntents") && root.getKey("/OutputIntents").isArray()
               && root.getKey("/OutputIntents").getArrayNItems() > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// Loads the PDF, adds the XML as an associated embedded file, rewrites the info dates and the XMP,
// and writes the whole result to memory. The input file itself is not written.
QByteArray FacturXPdf(const QString &pdfA1Datei, const QByteArray &xml, const QDateTime &zeit)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(pdfA1Datei).constData());
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    // A file without a document info dictionary gets a new indirect one attached to the trailer,
    // so the dates below have somewhere to go.
    if (!info.isDictionary()) {
        info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", info);
    }
    // One timestamp string serves the attachment's ModDate and both info dates, and zeit also
    // feeds the XMP, so every date in the file agrees.
    const std::string datum = pdfDatum(zeit);

    // the attachment
    auto ef = QPDFEFStreamObjectHelper::createEFStream(pdf, xml.toStdString());
    ef.setSubtype("text/xml").setModDate(datum);
    auto fs = QPDFFileSpecObjectHelper::createFileSpec(pdf, kAnhang, ef);
    fs.setDescription("Factur-X Invoice");
    QPDFObjectHandle dateiangabe = fs.getObjectHandle();
    // Marks the XML as an equivalent form of the visible invoice, which is the relationship
    // Factur-X uses.
    dateiangabe.replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Alternative"));
    // Replacing by name means a second run on the same file leaves one factur-x.xml, not two.
    QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(kAnhang, fs);
    // The catalog's /AF array lists the same file spec object as the name tree. Any earlier /AF
    // entries are replaced.
    root.replaceKey("/AF", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{dateiangabe}));

    // metadata: PDF/A-3B with the Factur-X schema, consistent with the document info
    QString titel = infoText(info, "/Title");
    const QString ersteller = infoText(info, "/Creator");
    const QString produzent = infoText(info, "/Producer");
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(datum));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(datum));
    QPDFObjectHandle meta =
        QPDFObjectHandle::newStream(&pdf, FacturXXmp(titel, ersteller, produzent, zeit).toStdString());
    meta.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    meta.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", meta);

    QPDFWriter w(pdf);
    w.setOutputMemory();
    // PDF/A-3 is based on PDF 1.7, hence the minimum version.
    w.setMinimumPDFVersion("1.7");
    w.write();
    std::shared_ptr<Buffer> buf = w.getBufferSharedPointer();
    // Copies the writer's buffer into a QByteArray that outlives the writer and its shared
    // pointer.
    return QByteArray(reinterpret_cast<const char *>(buf->getBuffer()), qsizetype(buf->getSize()));
}

// Builds the XML first, then makes sure a PDF/A source exists: either the file itself or a fresh
// rendering into a temporary file. It then embeds the XML and writes the result over the original
// path.
void FacturXEinbetten(const TEinstellungen &einstellungen, const QString &pdfDatei, int firma, int periode_re,
                      int rechnung_nr)
{
    // the data first: a refusal leaves the PDF as it is
    const QByteArray xml = CiiXml(einstellungen, firma, periode_re, rechnung_nr, Syntax::FacturX);
    // A path that does not exist or is not a regular file is refused with ei_29 before qpdf sees
    // it.
    if (!QFileInfo(pdfDatei).isFile())
        throw TvxError(txt("ei_29") + pdfDatei);
    try {
        QString quelle = pdfDatei;
        // The temporary file lies in the PDF's own directory and is removed when neu goes out of
        // scope, which is after FacturXPdf has read it.
        QTemporaryFile neu(QFileInfo(pdfDatei).absolutePath() + QStringLiteral("/.pdfa-XXXXXX.pdf"));
        if (!IstPdfA(pdfDatei)) {
            // the document again, this time with embedded fonts, XMP and output intent
            if (!dm_rechnungen || !neu.open())
                throw TvxError(txt("ei_29") + pdfDatei);
            // Opening creates a unique name; closing again leaves that file free for the report
            // exporter to write.
            neu.close();
            TRechnungsbericht &b = dm_rechnungen->bericht;
            // Closes the report on every way out of this block, including the throws below.
            struct Schliessen {
                TRechnungsbericht &b;
                ~Schliessen() { b.schliessen(); }
            } schliessen{b};
            b.einstellungen = einstellungen;
            // A result of 0 from oeffnen aborts with ei_26 before anything is exported.
            if (b.oeffnen(firma, periode_re, rechnung_nr) == 0)
                throw TvxError(txt("ei_26"));
            b.rp_rechnung.documentName = txt("sk_17") + QString::number(rechnung_nr);
            b.rp_rechnung.twoPass = ZweiDurchlaeufe;
            rpt::PdfOptions o;
            o.title = b.rp_rechnung.documentName;
            o.pdfA = true;
            b.rp_rechnung.exportPdf(neu.fileName(), o);
            quelle = neu.fileName();
        }
        // quelle is the original PDF when it already had an output intent, and otherwise the
        // temporary PDF/A rendering.
        const QByteArray pdf = FacturXPdf(quelle, xml, Clock::now());
        try {
            SafeFile::write(pdfDatei, pdf);
            // Reads the written file back as a PDF. A failure while writing or checking is
            // reported with the ei_29 prefix.
            SafeFile::checkPdf(pdfDatei);
        } catch (const TvxError &x) {
            throw TvxError(txt("ei_29") + x.text());
        }
    } catch (const TvxError &) {
        throw;
    } catch (const std::exception &e) {
        throw TvxError(txt("ei_29") + pdfDatei + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace EInvoice
