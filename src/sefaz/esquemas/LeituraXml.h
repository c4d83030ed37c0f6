#pragma once

#include <libxml/parser.h>

namespace trondel {

// For libxml2 readers of documents that never carry a DOCTYPE (NF-e documents, SOAP): makes the
// parser stop at one, before anything of its DTD is read, so no entity is ever declared, expanded
// or loaded. Set on a fresh context before xmlCtxtReadMemory; the read then gives no document, and
// DoctypeRecusado tells afterwards that this is why.
void RecusaDoctype(xmlParserCtxtPtr ctxt);
bool DoctypeRecusado(const xmlParserCtxt* ctxt);

} // namespace trondel
