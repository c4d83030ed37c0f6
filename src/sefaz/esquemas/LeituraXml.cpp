#include "sefaz/esquemas/LeituraXml.h"

#include <libxml/xmlerror.h>

namespace trondel {

namespace {

// Called at "<!DOCTYPE name ...", before the internal subset.
void PararNoDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ctxt->wellFormed = 0;
    xmlStopParser(ctxt);
}

} // namespace

void RecusaDoctype(xmlParserCtxtPtr ctxt) {
    ctxt->sax->internalSubset = PararNoDoctype;
}

bool DoctypeRecusado(const xmlParserCtxt* ctxt) {
    return ctxt->errNo == XML_ERR_USER_STOP;
}

} // namespace trondel
