/*
 * Registers the document classes, their items, lots, instalments, references, payments and related
 * records with TFactory, each under the name a loader passes to build it;
 * RegistrarEntidadesFiscais runs this once.
 */
#include "fiscal/CartaCorrecao.h"
#include "fiscal/ManifestoDestinatario.h"
#include "fiscal/NotaFiscalEntrada.h"
#include "fiscal/NotaFiscalEx.h"
#include "fiscal/NotaFiscalItemEx.h"
#include "fiscal/NotaFiscalPartes.h"
#include "fiscal/NotaFiscalVenda.h"
#include "framework/Factory.h"

namespace trondel {

// Only these kinds of document are built here; reading any other kind raises EUnregistredEntity
// with the name the loader asked for.
void RegistrarNotaFiscal() {
    TFactory::RegisterEntity<TNotaFiscalEx>("NotaFiscalEx");
    TFactory::RegisterEntity<TNotaFiscalItemEx>("NotaFiscalItemEx");
    TFactory::RegisterEntity<TNotaFiscalItemLoteEx>("NotaFiscalItemLoteEx");
    TFactory::RegisterEntity<TNotaFiscalDuplicataEx>("NotaFiscalDuplicataEx");
    TFactory::RegisterEntity<TNotaFiscalNfRef>("NotaFiscalNfRef");
    TFactory::RegisterEntity<TCartaCorrecao>("CartaCorrecao");
    TFactory::RegisterEntity<TManifestoDestinatario>("ManifestoDestinatario");
    // Both sale kinds from NotaFiscalVenda.h are registered, so a loader can build either one by
    // name.
    TFactory::RegisterEntity<TNotaFiscalVenda>("NotaFiscalVenda");
    TFactory::RegisterEntity<TNotaFiscalVendaConsumidor>("NotaFiscalVendaConsumidor");
    TFactory::RegisterEntity<TNotaFiscalEntrada>("NotaFiscalEntrada");
    TFactory::RegisterEntity<TNotaFiscalLocalEntrega>("NotaFiscalLocalEntrega");
    TFactory::RegisterEntity<TNotaFiscalPagamento>("NotaFiscalPagamento");
    TFactory::RegisterEntity<TNotaFiscalPagamentoCartao>("NotaFiscalPagamentoCartao");
    TFactory::RegisterEntity<TCredenciadoraTEF>("CredenciadoraTEF");
}

} // namespace trondel
