#include "fiscal/CadastrosClass.h"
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
}

} // namespace trondel
