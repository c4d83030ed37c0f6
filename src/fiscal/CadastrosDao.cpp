#include "fiscal/CadastrosIntf.h"

// Placeholders so the layer links while the look-ups are written; replaced by them.
namespace trondel {

std::shared_ptr<ICFOP> TCFOPDao::GetCFOP(const std::string&) { return nullptr; }
std::shared_ptr<ISerie> TSerieDao::GetSerie(TTipoNota) { return nullptr; }
std::shared_ptr<IProduto> TProdutoDao::GetProduto(int) { return nullptr; }
std::shared_ptr<ILoteEx> TLoteExDao::GetLote(int, int) { return nullptr; }
std::shared_ptr<ITiposPgtoNFe> TTiposPgtoNFeDao::GetTipoPgto(int) { return nullptr; }
std::shared_ptr<ICliente> TClienteDao::GetCliente(int) { return nullptr; }
std::shared_ptr<IFornece> TForneceDao::GetFornece(int) { return nullptr; }
std::shared_ptr<IEmpresa> TEmpresaDao::GetEmpresa(int) { return nullptr; }
std::shared_ptr<IOperacaoFiscal> TOperacaoFiscalDao::GetOperacaoFiscal(int) { return nullptr; }

} // namespace trondel
