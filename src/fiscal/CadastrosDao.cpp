/*
 * Registers the properties of the fiscal record classes and implements their look-ups by key. Each
 * look-up hands TBaseDao::Primeiro three things: a SELECT that excludes rows whose apagado is "S",
 * the key bound as positional values, and a mapper. The mapper creates the object by registered
 * name and copies the first row's columns into it; no row gives an empty pointer. Customers,
 * suppliers and companies share a column list and a mapper. The series look-up first turns a
 * document kind into the letter its series is filed under.
 */
#include "fiscal/CadastrosClass.h"

#include "fiscal/BaseDao.h"
#include "fiscal/CidadeIBGE.h"

namespace trondel {

void TCFOP::DefineProperties(TPropertyBuilder<TCFOP>& p) {
    // Property names follow the accessor names, not the column names: the property is Codigo,
    // while the query reads codigo.
    p.String("Codigo", &TCFOP::GetCodigo, &TCFOP::SetCodigo);
    p.String("Descricao", &TCFOP::GetDescricao, &TCFOP::SetDescricao);
}

void TSerie::DefineProperties(TPropertyBuilder<TSerie>& p) {
    p.Integer("SeriesId", &TSerie::GetSeriesId, &TSerie::SetSeriesId);
    p.String("OperacaoNota", &TSerie::GetOperacaoNota, &TSerie::SetOperacaoNota);
    p.String("Serie", &TSerie::GetSerie, &TSerie::SetSerie);
    p.String("Modelo", &TSerie::GetModelo, &TSerie::SetModelo);
    // UtilizarNfe is a Boolean property; the stored S/N text becomes a bool only in the DAO
    // mapper.
    p.Boolean("UtilizarNfe", &TSerie::GetUtilizarNfe, &TSerie::SetUtilizarNfe);
}

void TProduto::DefineProperties(TPropertyBuilder<TProduto>& p) {
    p.Integer("Produto_Id", &TProduto::GetProduto_Id, &TProduto::SetProduto_Id);
    p.String("Descricao", &TProduto::GetDescricao, &TProduto::SetDescricao);
    p.String("Unidade", &TProduto::GetUnidade, &TProduto::SetUnidade);
    p.String("SitTr", &TProduto::GetSitTr, &TProduto::SetSitTr);
    p.String("Ncm", &TProduto::GetNcm, &TProduto::SetNcm);
    p.String("Gtin14", &TProduto::GetGtin14, &TProduto::SetGtin14);
    p.String("CstPis", &TProduto::GetCstPis, &TProduto::SetCstPis);
    p.String("CstCofins", &TProduto::GetCstCofins, &TProduto::SetCstCofins);
    p.String("CstPisEnt", &TProduto::GetCstPisEnt, &TProduto::SetCstPisEnt);
    p.String("Csosn", &TProduto::GetCsosn, &TProduto::SetCsosn);
    // Lista is registered as an integer with type name TListaMedicamento, not as an enumeration.
    p.Integer("Lista", &TProduto::GetLista, &TProduto::SetLista, "TListaMedicamento");
    // The names run from tpProduto to tpConsumo, the same bounds GetProduto checks a stored tipo
    // against.
    p.Enumeration("Tipo", "TTipoProduto", {"tpProduto", "tpOutros", "tpServico", "tpConsumo"},
                  &TProduto::GetTipo, &TProduto::SetTipo);
}

void TLoteEx::DefineProperties(TPropertyBuilder<TLoteEx>& p) {
    p.Integer("LoteNovoId", &TLoteEx::GetLoteNovoId, &TLoteEx::SetLoteNovoId);
    p.Integer("FilLogicaId", &TLoteEx::GetFilLogicaId, &TLoteEx::SetFilLogicaId);
    p.Integer("ProdutoId", &TLoteEx::GetProdutoId, &TLoteEx::SetProdutoId);
    p.String("Lote", &TLoteEx::GetLote, &TLoteEx::SetLote);
    // Registered under type name TDate, though the field is a TDateTime.
    p.DateTime("Fabricacao", &TLoteEx::GetFabricacao, &TLoteEx::SetFabricacao, "TDate");
    p.DateTime("Validade", &TLoteEx::GetValidade, &TLoteEx::SetValidade, "TDate");
}

void TTiposPgtoNFe::DefineProperties(TPropertyBuilder<TTiposPgtoNFe>& p) {
    p.Integer("TiposPgtoNFeId", &TTiposPgtoNFe::GetTiposPgtoNFeId, &TTiposPgtoNFe::SetTiposPgtoNFeId);
    p.String("CodMeioPgto", &TTiposPgtoNFe::GetCodMeioPgto, &TTiposPgtoNFe::SetCodMeioPgto);
    p.String("Descricao", &TTiposPgtoNFe::GetDescricao, &TTiposPgtoNFe::SetDescricao);
}

void TOperacaoFiscal::DefineProperties(TPropertyBuilder<TOperacaoFiscal>& p) {
    p.Integer("OperacoesFiscaisId", &TOperacaoFiscal::GetOperacoesFiscaisId,
              &TOperacaoFiscal::SetOperacoesFiscaisId);
    p.String("Descricao", &TOperacaoFiscal::GetDescricao, &TOperacaoFiscal::SetDescricao);
    p.String("EntradaSaida", &TOperacaoFiscal::GetEntradaSaida, &TOperacaoFiscal::SetEntradaSaida);
}

namespace {

// Texto and Inteiro read a column of the current row by name, so each name passed must appear in
// the query's select list.
std::string Texto(const SqlRowSource& r, const char* coluna) {
    return r.FieldByName(coluna).AsString();
}
int Inteiro(const SqlRowSource& r, const char* coluna) {
    return r.FieldByName(coluna).AsInteger();
}

// The tipo_nota letter a kind's series is kept under: sales to companies share the entry
// series, the other operations share one series.
const char* LetraSerie(TTipoNota tipo) {
    switch (tipo) {
    case tnDevolForn:
        return "D";
    // GetSerie returns before calling this for tnEntrada, so through GetSerie the letter "E" is
    // looked up only for tnVendaEmpresa.
    case tnEntrada:
    case tnVendaEmpresa:
        return "E";
    case tnTransferencia:
        return "T";
    case tnVenda:
        return "V";
    case tnDevolCliente:
        return "C";
    case tnVendaEmpresaCliente:
        return "B";
    case tnPerda:
        return "P";
    case tnRemessaConserto:
        return "S";
    case tnRecTransf:
        return "R";
    case tnOutrasOperProdEnt:
    case tnOutrasOperProdSai:
    case tnOutrasOperBensEnt:
    case tnOutrasOperBensSai:
        return "O";
    case tnComplementar:
        return "X";
    case tnVendaConsumidor:
        return "F";
    case tnSATCFe:
        return "A";
    }
    // Reached for any value that no case matches; such a value falls back to "R", the same letter
    // as tnRecTransf.
    return "R";
}

// Fills what the three counterparts share; CnpjCpf is chosen by the caller.
template <class T>
void MapearContraparte(T& c, const SqlRowSource& r, const char* colunaId, const char* colunaNome) {
    // Id and name columns differ per table: clientes_id and nome for customers, fornece_id or
    // empresa_id with razao otherwise. That is why the caller names them.
    c.SetId(Inteiro(r, colunaId));
    c.SetNome(Texto(r, colunaNome));
    c.SetInscr(Texto(r, "inscr"));
    c.SetEnder(Texto(r, "ender"));
    c.SetNumero(Inteiro(r, "numero"));
    c.SetBairro(Texto(r, "bairro"));
    c.SetCidade(Texto(r, "cidade"));
    c.SetUf(Texto(r, "uf"));
    c.SetCep(Texto(r, "cep"));
    c.SetTelefone(Texto(r, "telefone"));
    // A zero cidade_id leaves CidadeIBGE empty and skips the city look-up; any other value costs
    // one more query per record.
    const int cidadeId = Inteiro(r, "cidade_id");
    if (cidadeId != 0)
        c.SetCidadeIBGE(TCidadeIBGEDao::GetPorId(cidadeId));
}

// Shared tail of the three counterpart SELECTs; it lists every column MapearContraparte reads
// apart from the id and the name.
const char* const kColunasEndereco =
    " inscr,\n ender,\n numero,\n bairro,\n cidade,\n cidade_id,\n uf,\n cep,\n telefone ";

} // namespace

std::shared_ptr<ICFOP> TCFOPDao::GetCFOP(const std::string& Codigo) {
    // Codigo is bound as :p1 rather than written into the SQL text.
    return TBaseDao::Primeiro<ICFOP>(
        " select codigo, descricao from cfop where apagado <> \"S\"  AND codigo = :p1", {Variant(Codigo)},
        [](const SqlRowSource& r) {
            // The object comes from the factory under the registered name "CFOP" rather than from
            // constructing TCFOP directly, so callers get whatever class is registered under that
            // name.
            auto c = TBaseDao::Criar<ICFOP>("CFOP");
            c->SetCodigo(Texto(r, "codigo"));
            c->SetDescricao(Texto(r, "descricao"));
            return c;
        });
}

std::shared_ptr<ISerie> TSerieDao::GetSerie(TTipoNota TipoNota) {
    // tnEntrada has no series here, so an empty pointer comes back without any query.
    if (TipoNota == tnEntrada)
        return nullptr;
    // order by series_id makes the lowest id win when several live series share a letter, since
    // Primeiro maps only the first row. For example, tnDevolCliente binds "C" as :p1.
    return TBaseDao::Primeiro<ISerie>(
        " select series_id,\n operacao_nota,\n serie,\n modelo,\n utilizar_nfe\n from series\n"
        " where apagado <> \"S\"  AND operacao_nota = :p1 order by series_id",
        {Variant(std::string(LetraSerie(TipoNota)))}, [](const SqlRowSource& r) {
            auto s = TBaseDao::Criar<ISerie>("Serie");
            s->SetSeriesId(Inteiro(r, "series_id"));
            s->SetOperacaoNota(Texto(r, "operacao_nota"));
            s->SetSerie(Texto(r, "serie"));
            s->SetModelo(Texto(r, "modelo"));
            // True only for an exact "S"; "s" or blank read as false.
            s->SetUtilizarNfe(TBaseDao::Flag(r, "utilizar_nfe"));
            return s;
        });
}

std::shared_ptr<IProduto> TProdutoDao::GetProduto(int ProdutoId) {
    return TBaseDao::Primeiro<IProduto>(
        " select produto_id,\n descricao,\n unidade,\n sittr,\n ncm,\n gtin14,\n cstpis,\n cstcofins,\n"
        " cstpis_ent,\n csosn,\n lista,\n tipo\n from produto\n where apagado <> \"S\"  AND produto_id = :p1",
        {Variant(ProdutoId)}, [](const SqlRowSource& r) {
            auto p = TBaseDao::Criar<IProduto>("Produto");
            p->SetProduto_Id(Inteiro(r, "produto_id"));
            p->SetDescricao(Texto(r, "descricao"));
            p->SetUnidade(Texto(r, "unidade"));
            p->SetSitTr(Texto(r, "sittr"));
            p->SetNcm(Texto(r, "ncm"));
            p->SetGtin14(Texto(r, "gtin14"));
            p->SetCstPis(Texto(r, "cstpis"));
            p->SetCstCofins(Texto(r, "cstcofins"));
            p->SetCstPisEnt(Texto(r, "cstpis_ent"));
            p->SetCsosn(Texto(r, "csosn"));
            // The raw integer goes into Lista without any check.
            p->SetLista(Inteiro(r, "lista"));
            const int tipo = Inteiro(r, "tipo");
            // A stored tipo outside tpProduto to tpConsumo falls back to tpProduto instead of
            // being cast to a value the enumeration lacks.
            p->SetTipo(tipo >= tpProduto && tipo <= tpConsumo ? static_cast<TTipoProduto>(tipo) : tpProduto);
            return p;
        });
}

std::shared_ptr<ILoteEx> TLoteExDao::GetLote(int LoteNovoId, int FilLogicaId) {
    // The lot is matched on both keys, lote_novo_id as :p1 and fillogica_id as :p2, so the Variant
    // order must follow the placeholders.
    return TBaseDao::Primeiro<ILoteEx>(
        " select lote_novo_id,\n fillogica_id,\n produto_id,\n lote,\n fabricacao,\n validade\n"
        " from lote_novo\n where apagado <> \"S\"  AND lote_novo_id = :p1 AND fillogica_id = :p2",
        {Variant(LoteNovoId), Variant(FilLogicaId)}, [](const SqlRowSource& r) {
            auto l = TBaseDao::Criar<ILoteEx>("LoteEx");
            l->SetLoteNovoId(Inteiro(r, "lote_novo_id"));
            l->SetFilLogicaId(Inteiro(r, "fillogica_id"));
            l->SetProdutoId(Inteiro(r, "produto_id"));
            l->SetLote(Texto(r, "lote"));
            l->SetFabricacao(r.FieldByName("fabricacao").AsDateTime());
            l->SetValidade(r.FieldByName("validade").AsDateTime());
            return l;
        });
}

std::shared_ptr<ITiposPgtoNFe> TTiposPgtoNFeDao::GetTipoPgto(int TiposPgtoNFeId) {
    return TBaseDao::Primeiro<ITiposPgtoNFe>(
        " select tipospgto_nfe_id, cod_meio_pgto, descricao from tipospgto_nfe where apagado <> \"S\" "
        " AND tipospgto_nfe_id = :p1",
        {Variant(TiposPgtoNFeId)}, [](const SqlRowSource& r) {
            auto t = TBaseDao::Criar<ITiposPgtoNFe>("TiposPgtoNFe");
            t->SetTiposPgtoNFeId(Inteiro(r, "tipospgto_nfe_id"));
            t->SetCodMeioPgto(Texto(r, "cod_meio_pgto"));
            t->SetDescricao(Texto(r, "descricao"));
            return t;
        });
}

std::shared_ptr<ICliente> TClienteDao::GetCliente(int ClientesId) {
    return TBaseDao::Primeiro<ICliente>(
        std::string(" select clientes_id,\n nome,\n tipo_pessoa,\n cpf,\n cnpj,\n") + kColunasEndereco +
            "\n from clientes\n where apagado <> \"S\"  AND clientes_id = :p1",
        {Variant(ClientesId)}, [](const SqlRowSource& r) {
            auto c = TBaseDao::Criar<ICliente>("Cliente");
            // The cast reaches the setters IContraparte lacks; it throws std::bad_cast if
            // "Cliente" is registered to a class that is not a TCliente.
            auto& t = dynamic_cast<TCliente&>(*c);
            MapearContraparte(t, r, "clientes_id", "nome");
            // Set before the next line, which reads it back to pick the document column.
            t.SetTipoPessoa(Texto(r, "tipo_pessoa"));
            // Only a tipo_pessoa of exactly "J" takes cnpj; "F", blank or any other value takes
            // cpf.
            t.SetCnpjCpf(t.GetTipoPessoa() == "J" ? Texto(r, "cnpj") : Texto(r, "cpf"));
            return c;
        });
}

std::shared_ptr<IFornece> TForneceDao::GetFornece(int ForneceId) {
    // Suppliers use razao as the name and have only a cnpj column, so CnpjCpf always holds cnpj.
    return TBaseDao::Primeiro<IFornece>(std::string(" select fornece_id,\n razao,\n cnpj,\n") +
                                            kColunasEndereco +
                                            "\n from fornece\n where apagado <> \"S\"  AND fornece_id = :p1",
                                        {Variant(ForneceId)}, [](const SqlRowSource& r) {
                                            auto f = TBaseDao::Criar<IFornece>("Fornece");
                                            // Same cast as for customers: a registration under
                                            // "Fornece" that is not a TFornece throws
                                            // std::bad_cast.
                                            auto& t = dynamic_cast<TFornece&>(*f);
                                            MapearContraparte(t, r, "fornece_id", "razao");
                                            t.SetCnpjCpf(Texto(r, "cnpj"));
                                            return f;
                                        });
}

std::shared_ptr<IEmpresa> TEmpresaDao::GetEmpresa(int EmpresaId) {
    // Companies mirror suppliers, with razao as the name and cnpj as CnpjCpf.
    return TBaseDao::Primeiro<IEmpresa>(std::string(" select empresa_id,\n razao,\n cnpj,\n") +
                                            kColunasEndereco +
                                            "\n from empresa\n where apagado <> \"S\"  AND empresa_id = :p1",
                                        {Variant(EmpresaId)}, [](const SqlRowSource& r) {
                                            auto e = TBaseDao::Criar<IEmpresa>("Empresa");
                                            auto& t = dynamic_cast<TEmpresa&>(*e);
                                            MapearContraparte(t, r, "empresa_id", "razao");
                                            t.SetCnpjCpf(Texto(r, "cnpj"));
                                            return e;
                                        });
}

std::shared_ptr<IOperacaoFiscal> TOperacaoFiscalDao::GetOperacaoFiscal(int OperacoesFiscaisId) {
    return TBaseDao::Primeiro<IOperacaoFiscal>(
        " select operacoes_fiscais_id, descricao, entrada_saida from operacoes_fiscais"
        " where apagado <> \"S\"  AND operacoes_fiscais_id = :p1",
        {Variant(OperacoesFiscaisId)}, [](const SqlRowSource& r) {
            auto o = TBaseDao::Criar<IOperacaoFiscal>("OperacaoFiscal");
            // IOperacaoFiscal declares no setters, so the fields are filled through
            // TOperacaoFiscal.
            auto& t = dynamic_cast<TOperacaoFiscal&>(*o);
            t.SetOperacoesFiscaisId(Inteiro(r, "operacoes_fiscais_id"));
            t.SetDescricao(Texto(r, "descricao"));
            t.SetEntradaSaida(Texto(r, "entrada_saida"));
            return o;
        });
}

} // namespace trondel
