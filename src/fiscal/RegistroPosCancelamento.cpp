/*
 * Registers catalog classes and the two records TPosCancelamento writes with TFactory;
 * RegistrarEntidadesFiscais runs this once.
 */
#include "fiscal/CadastrosClass.h"
#include "fiscal/PafNotaFiscal.h"
#include "fiscal/VolmeraDocumentoFiscal.h"
#include "framework/Factory.h"

namespace trondel {

void RegistrarPosCancelamento() {
    TFactory::RegisterEntity<TCFOP>("CFOP");
    TFactory::RegisterEntity<TSerie>("Serie");
    TFactory::RegisterEntity<TProduto>("Produto");
    TFactory::RegisterEntity<TLoteEx>("LoteEx");
    TFactory::RegisterEntity<TTiposPgtoNFe>("TiposPgtoNFe");
    TFactory::RegisterEntity<TCliente>("Cliente");
    TFactory::RegisterEntity<TFornece>("Fornece");
    TFactory::RegisterEntity<TEmpresa>("Empresa");
    TFactory::RegisterEntity<TOperacaoFiscal>("OperacaoFiscal");
    // These two names match the ones TPosCancelamento passes to TBaseDao::Criar.
    TFactory::RegisterEntity<TVolmeraDocumentoFiscal>("VolmeraDocumentoFiscal");
    TFactory::RegisterEntity<TPafNotaFiscal>("PafNotaFiscal");
}

} // namespace trondel
