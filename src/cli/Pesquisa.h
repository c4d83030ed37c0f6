#pragma once

#include <ostream>

#include "cli/Opcoes.h"
#include "export/PesquisaDocumentos.h"

namespace trondel {

// The search's options, listar's and exportar's: --filial, --de, --ate, --emissao, --tipos, --entradas,
// --saidas.
const TOpcoes& OpcoesPesquisa();

// The filters once every option is in: the period (--mes-anterior, or --de and --ate when periodo),
// --filial todas, the lists of --emissao and --tipos. Throws EFiltro or EArgumentos.
void ConfereFiltros(TLeitura& l, bool periodo);

// The window's warning on the filters, told before connecting (exit 2): 0 when there is none.
int AvisoFiltros(const TArgumentos& a, std::ostream& err);

// A branch the list does not offer (missing, deleted, an office) is refused as the window would: 0 when
// it is there.
int FilialForaDaLista(SqlConnection& conexao, int filialId, std::ostream& err);

// The search of one branch as listar and exportar run it; what the listing merged or cut goes to stderr.
// An order the listing does not know raises std::invalid_argument.
void Pesquisa(TPesquisaDocumentos& pesquisa, const TArgumentos& a, int filialId, std::ostream& err);

} // namespace trondel
