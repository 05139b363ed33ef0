#pragma once
// The template file of a band report: an XML document with the report, its
// variables, queries and script on the root element "Report", its pages,
// bands and objects below. A memo keeps its text in the attribute "Memo.Text",
// rich text and barcodes theirs in "Text", the report its script in
// "ScriptText.Text": the names the translation of reports looks for.
//
// Templates come from other users and from files: the reader takes no DTD
// (so no entity is ever declared or expanded), names what it does not know,
// and never trusts a number it reads.

#include "TBandReport.h"
#include "TGException.h"

#include <QByteArray>
#include <functional>
#include <memory>

KVORIX_EXCEPTION(EReportTemplateError, TGException)

namespace ReportTemplateXml {

// Raises EReportTemplateError with the line of the fault.
std::unique_ptr<TBandReport> read(const QByteArray &xml);
QByteArray write(const TBandReport &report);

// The generic walk the translations use, on any template document: every
// element in document order (depth first), its attributes seen or rewritten.
// Raises EReportTemplateError for a document that is no well-formed XML or
// brings a DTD.
using AttributeVisitor = std::function<void(const QString &element, const QString &attribute, const QString &value)>;
void visitAttributes(const QByteArray &xml, const AttributeVisitor &visit);
// The document again with each attribute value replaced by what rewrite
// answers (the value itself to keep it).
using AttributeRewriter =
    std::function<QString(const QString &element, const QString &attribute, const QString &value)>;
QByteArray rewriteAttributes(const QByteArray &xml, const AttributeRewriter &rewrite);

} // namespace ReportTemplateXml
