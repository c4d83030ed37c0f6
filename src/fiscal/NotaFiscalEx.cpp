/*
 * Implements the base fiscal document. It owns the lists of items, duplicates and referenced
 * notes, takes its emitter readings from the branch, and computes every total by walking the item
 * list on each call, so no total is cached and any change to an item shows in the next read. The
 * constructor copies an open tax-authority contingency into the new document. The recipient
 * getters raise EAbstractError, so each document type must override them, as TNotaFiscalEntrada
 * does. Items and duplicates get a back reference to the note when added, which needs the note to
 * be held by a shared_ptr.
 */
#include "fiscal/NotaFiscalEx.h"

#include <algorithm>
#include <cctype>

#include "db/DmGerente.h"
#include "fiscal/NotaFiscalItemEx.h"
#include "framework/Factory.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// Reads the configured code as an integer. std::stoi stops at the first non-digit, so "12" and
// "12x" both give 12. Text such as "abc", an empty text, or a number beyond int's range raises,
// and the result is 0.
int CodLogica() {
    try {
        return std::stoi(TConfigSistemaVEK::CodLogicaTexto());
    } catch (const std::exception&) {
        return 0;
    }
}

// Uppercases byte by byte through std::toupper. Each byte is cast to unsigned char first, so bytes
// above 127 never reach it as a negative argument.
std::string Maiusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return texto;
}

// An item with no product counts as not a service.
bool EhServico(const INotaFiscalItemEx& item) {
    const auto produto = item.GetProduto();
    return produto && produto->GetTipo() == tpServico;
}

bool NaoEhServico(const INotaFiscalItemEx& item) {
    return !EhServico(item);
}

// Only a strictly positive credit counts; an item with zero or negative credit is left out.
bool TemCreditoSN(const INotaFiscalItemEx& item) {
    return item.GetValCredICMSSN() > Currency();
}

} // namespace

// The three lists are created before the body runs, so Add and Count work on a fresh note.
TNotaFiscalEx::TNotaFiscalEx()
    : FItens(TFactory::NewList()), FDuplicatas(TFactory::NewList()), FNotasRef(TFactory::NewList()) {
    FDanfeEmitido = false;
    FImpPrincAtivo = false;
    FIndPresenca = 9;
    FTipoEmissao = 0;

    // A contingency declared by the tax authority applies to every document made while it lasts.
    TDateTime inicio;
    std::string motivo;
    // Every new note reads this configuration and, when either contingency flag is on, also
    // queries nfe_periodo_conting.
    const auto config = TFilialConfigNFeDao::GetConfig(CodLogica(), false);
    if (config && (config->GetContingenciaScan() || config->GetContingenciaSvc())) {
        // Takes the newest period that is not yet finished. With no such row, the Variant(0)
        // default yields a zero date, which the check below treats as no contingency.
        inicio =
            dmGerente()
                .ExecutarScalarLocal(
                    "select inicio from nfe_periodo_conting where finalizado = \"N\" order by inicio desc ",
                    Variant(0))
                .AsDateTime();
        // The motive is set whenever either flag is on, so in practice the check below depends on
        // whether a start was found.
        motivo = "Conting\xEAncia estabelecida pela SEFAZ"; // stored text: Windows-1252
    }
    // Both a positive start and a motive are needed. Otherwise both fields are reset, so a flag
    // that is on with no open period leaves the document outside contingency.
    if (inicio.Value() > 0 && !motivo.empty()) {
        FDataHoraContingencia = inicio;
        FMotivoContingencia = motivo;
    } else {
        FDataHoraContingencia = TDateTime();
        FMotivoContingencia.clear();
    }
}

TTipoOperacao TNotaFiscalEx::GetTipoOperacao() const {
    // Five types are entries. Every other type, including tnComplementar and tnSATCFe, counts as
    // an exit.
    switch (FTipoNota) {
    case tnEntrada:
    case tnDevolCliente:
    case tnRecTransf:
    case tnOutrasOperProdEnt:
    case tnOutrasOperBensEnt:
        return tpEntrada;
    default:
        return tpSaida;
    }
}

int TNotaFiscalEx::AddItem(const INotaFiscalItemExPtr& Item) {
    // The back reference is set before the CFOP is resolved, so ResolverCfop sees the item already
    // attached to this note. shared_from_this requires the note to be owned by a shared_ptr
    // already.
    Item->SetNotaFiscalEx(std::dynamic_pointer_cast<INotaFiscalEx>(shared_from_this()));
    // The item's own CFOP is kept. Otherwise the resolver's CFOP is used, and if that gives none,
    // the note's FCfop, which may itself be null.
    if (!Item->GetCfop()) {
        Item->SetCfop(TNotaFiscalItemExHelper::ResolverCfop(*this, *Item));
        if (!Item->GetCfop())
            Item->SetCfop(FCfop);
    }
    return FItens->Add(Item);
}

int TNotaFiscalEx::AddDuplicata(const std::shared_ptr<INotaFiscalDuplicataEx>& Duplicata) {
    Duplicata->SetNotaFiscalEx(std::dynamic_pointer_cast<INotaFiscalEx>(shared_from_this()));
    return FDuplicatas->Add(Duplicata);
}

// Referenced notes get no back reference, unlike items and duplicates.
int TNotaFiscalEx::AddNotaRef(const std::shared_ptr<INotaFiscalNfRef>& Ref) {
    return FNotasRef->Add(Ref);
}

// Entries compare the branch's state with the emitter's; other types compare the recipient's with
// the emitter's. Letter case is ignored, so "sp" and "SP" are the same state, and two empty states
// also count as the same. On TNotaFiscalEx itself the second path raises, because GetUfDest does.
bool TNotaFiscalEx::IsForaEstado() const {
    if (FTipoNota == tnEntrada)
        return Maiusculas(FFilial ? FFilial->GetUf() : std::string()) != Maiusculas(GetUfEmit());
    return Maiusculas(GetUfDest()) != Maiusculas(GetUfEmit());
}

std::string TNotaFiscalEx::GetCnpjEmit() const {
    // A stored text wins, and the branch fills in only an empty one.
    return !FCnpjEmit.empty() || !FFilial ? FCnpjEmit : FFilial->GetCgc();
}

std::string TNotaFiscalEx::GetInscrEmit() const {
    return !FInscrEmit.empty() || !FFilial ? FInscrEmit : FFilial->GetInscr();
}

std::string TNotaFiscalEx::GetRazaoEmit() const {
    // Order of choice: the stored name, then "" without a branch, then the branch name when there
    // is no series. Only an NF-e series with TipoNomeFilial equal to 1 in the configuration
    // switches to GetPsiNomEst, and that configuration is read again on every call.
    if (!FRazaoEmit.empty() || !FFilial)
        return FRazaoEmit;
    if (!FSerieOp)
        return FFilial->GetNome();
    if (FSerieOp->GetUtilizarNfe()) {
        const auto config = TFilialConfigNFeDao::GetConfig(CodLogica(), false);
        if (config && config->GetTipoNomeFilial() == 1)
            return FFilial->GetPsiNomEst();
    }
    return FFilial->GetNome();
}

int TNotaFiscalEx::GetIdEmit() const {
    return FFilial ? FFilial->GetFilialId() : 0;
}
std::string TNotaFiscalEx::GetEnderEmit() const {
    return FFilial ? FFilial->GetEnder() : "";
}
int TNotaFiscalEx::GetNumEmit() const {
    return FFilial ? FFilial->GetNumero() : 0;
}
std::string TNotaFiscalEx::GetBairroEmit() const {
    return FFilial ? FFilial->GetBairro() : "";
}
std::string TNotaFiscalEx::GetCidadeEmit() const {
    return FFilial ? FFilial->GetCidade() : "";
}
std::string TNotaFiscalEx::GetUfEmit() const {
    return FFilial ? FFilial->GetUf() : "";
}
std::string TNotaFiscalEx::GetCepEmit() const {
    return FFilial ? FFilial->GetCep() : "";
}
std::string TNotaFiscalEx::GetTelefoneEmit() const {
    return FFilial ? FFilial->GetTelefone() : "";
}
ICidadeIBGEPtr TNotaFiscalEx::GetCodMunIBGEEmit() const {
    if (FCodMunIBGEEmit || !FFilial)
        return FCodMunIBGEEmit;
    return FFilial->GetCidadeIBGE();
}

std::string TNotaFiscalEx::GetCnpjDest() const {
    // Every recipient getter raises, so a subclass must override all twelve before the note is
    // read or published.
    throw EAbstractError();
}
std::string TNotaFiscalEx::GetInscrDest() const {
    throw EAbstractError();
}
std::string TNotaFiscalEx::GetRazaoDest() const {
    throw EAbstractError();
}
int TNotaFiscalEx::GetIdDest() const {
    throw EAbstractError();
}
std::string TNotaFiscalEx::GetEnderDest() const {
    throw EAbstractError();
}
int TNotaFiscalEx::GetNumDest() const {
    throw EAbstractError();
}
std::string TNotaFiscalEx::GetBairroDest() const {
    throw EAbstractError();
}
ICidadeIBGEPtr TNotaFiscalEx::GetCodMunIBGEDest() const {
    throw EAbstractError();
}
std::string TNotaFiscalEx::GetCidadeDest() const {
    throw EAbstractError();
}
std::string TNotaFiscalEx::GetUfDest() const {
    throw EAbstractError();
}
std::string TNotaFiscalEx::GetCepDest() const {
    throw EAbstractError();
}
std::string TNotaFiscalEx::GetTelefoneDest() const {
    throw EAbstractError();
}

// Sums one item getter, passed as a member-function pointer, over the list. A null filter takes
// every item. The total starts at a zero Currency, so an empty list gives 0.
Currency TNotaFiscalEx::Somar(Currency (INotaFiscalItemEx::*Valor)() const,
                              bool (*Filtro)(const INotaFiscalItemEx&)) const {
    Currency total;
    for (int i = 0; i < FItens->Count(); ++i) {
        const auto item = IntfCast<INotaFiscalItemEx>(FItens->Get(i));
        if (!Filtro || Filtro(*item))
            total = total + ((*item).*Valor)();
    }
    return total;
}

Currency TNotaFiscalEx::GetBaseCalcIcms() const {
    return Somar(&INotaFiscalItemEx::GetBaseCalcIcms);
}
Currency TNotaFiscalEx::GetValorIcms() const {
    return Somar(&INotaFiscalItemEx::GetValorIcms);
}
Currency TNotaFiscalEx::GetBaseCalcIcmsSubst() const {
    return Somar(&INotaFiscalItemEx::GetBaseCalcIcmsSub);
}
Currency TNotaFiscalEx::GetValorIcmsSubst() const {
    return Somar(&INotaFiscalItemEx::GetSubstituicaoTributaria);
}

namespace {

Currency ValorProdutos(const INotaFiscalItemEx& item) {
    // Quantity times unit price on raw Currency values, so the result keeps the unit price's
    // scale: a quantity of 3 at raw 25000 gives raw 75000. The quantity is converted to int64_t
    // before multiplying, so any fraction in it is dropped.
    return Currency::FromRaw(static_cast<int64_t>(item.GetQuant()) * item.GetValorUnit().Raw());
}

} // namespace

// Counts every item, services included; GetTotalServicos below uses the same formula on service
// items only. The items' own GetValorTotal is not used here.
Currency TNotaFiscalEx::GetTotalProdutos() const {
    Currency total;
    for (int i = 0; i < FItens->Count(); ++i)
        total = total + ValorProdutos(*IntfCast<INotaFiscalItemEx>(FItens->Get(i)));
    return total;
}
Currency TNotaFiscalEx::GetTotalServicos() const {
    Currency total;
    for (int i = 0; i < FItens->Count(); ++i) {
        const auto item = IntfCast<INotaFiscalItemEx>(FItens->Get(i));
        if (EhServico(*item))
            total = total + ValorProdutos(*item);
    }
    return total;
}
Currency TNotaFiscalEx::GetValorFrete() const {
    return Somar(&INotaFiscalItemEx::GetValorFrete);
}
Currency TNotaFiscalEx::GetValorSeguro() const {
    return Somar(&INotaFiscalItemEx::GetValorSeguro);
}
Currency TNotaFiscalEx::GetValorOutrasDesp() const {
    return Somar(&INotaFiscalItemEx::GetValorOutras);
}
Currency TNotaFiscalEx::GetTotalIpi() const {
    return Somar(&INotaFiscalItemEx::GetValorIpi);
}
Currency TNotaFiscalEx::GetTotalPis() const {
    return Somar(&INotaFiscalItemEx::GetValorPis);
}
Currency TNotaFiscalEx::GetTotalCofins() const {
    return Somar(&INotaFiscalItemEx::GetValorCofins);
}
Currency TNotaFiscalEx::GetTotalDesconto() const {
    return Somar(&INotaFiscalItemEx::GetDescVal);
}
Currency TNotaFiscalEx::GetBase_Calc_Icms_Sub_Ret() const {
    return Somar(&INotaFiscalItemEx::GetBase_Calc_Icms_Sub_Ret);
}
Currency TNotaFiscalEx::GetValor_Icms_Sub_Ret() const {
    return Somar(&INotaFiscalItemEx::GetValor_Icms_Sub_Ret);
}
Currency TNotaFiscalEx::GetTotTrib() const {
    return Somar(&INotaFiscalItemEx::GetTotTrib);
}
Currency TNotaFiscalEx::GetBaseCalcISSQN() const {
    return Somar(&INotaFiscalItemEx::GetBaseCalcISSQN);
}
Currency TNotaFiscalEx::GetValorISSQN() const {
    return Somar(&INotaFiscalItemEx::GetValorISSQN);
}
Currency TNotaFiscalEx::GetTotalPisServ() const {
    // The service and product sums use complementary filters, so TotalPisServ plus TotalPisProd
    // equals TotalPis, and the same holds for COFINS.
    return Somar(&INotaFiscalItemEx::GetValorPis, EhServico);
}
Currency TNotaFiscalEx::GetTotalCofinsServ() const {
    return Somar(&INotaFiscalItemEx::GetValorCofins, EhServico);
}
Currency TNotaFiscalEx::GetTotalDeducoesISSQN() const {
    return Somar(&INotaFiscalItemEx::GetValorDeducoesISSQN, EhServico);
}
Currency TNotaFiscalEx::GetTotalPisProd() const {
    return Somar(&INotaFiscalItemEx::GetValorPis, NaoEhServico);
}
Currency TNotaFiscalEx::GetTotalCofinsProd() const {
    return Somar(&INotaFiscalItemEx::GetValorCofins, NaoEhServico);
}
Currency TNotaFiscalEx::GetTotalValCredICMSSN() const {
    return Somar(&INotaFiscalItemEx::GetValCredICMSSN);
}
// Sums the full item total of only those items that have a positive SN credit.
Currency TNotaFiscalEx::GetBaseCalcCredIcmsSN() const {
    return Somar(&INotaFiscalItemEx::GetValorTotal, TemCreditoSN);
}

Currency TNotaFiscalEx::GetTotalNota() const {
    // Each term walks the items again. For example, products 100, freight 10, insurance 0, other
    // 2, IPI 5, ICMS ST 3 and discount 4 give 116. ISSQN, PIS and COFINS are not added.
    return GetTotalProdutos() + GetValorFrete() + GetValorSeguro() + GetValorOutrasDesp() + GetTotalIpi() +
           GetValorIcmsSubst() - GetTotalDesconto();
}

Currency TNotaFiscalEx::GetPercentualCredSN() const {
    // Takes the first item's percentage only; the other items' percentages are not read. An empty
    // list gives zero.
    if (FItens->IsEmpty())
        return Currency();
    return IntfCast<INotaFiscalItemEx>(FItens->First())->GetPercCredSN();
}

// Properties given only a getter have no setter here: the computed totals, TipoNota and
// TipoOperacao. A subclass sets the type through SetTipoNota in its constructor. Enumeration names
// run from the first value to the last.
void TNotaFiscalEx::DefineProperties(TPropertyBuilder<TNotaFiscalEx>& p) {
    using T = TNotaFiscalEx;
    p.Integer("NotaFiscalId", &T::GetNotaFiscalId, &T::SetNotaFiscalId);
    p.Interface("Filial", "IFilial", &T::GetFilial, &T::SetFilial);
    p.Enumeration("TipoNota", "TTipoNota",
                  {"tnDevolForn", "tnEntrada", "tnVendaEmpresa", "tnTransferencia", "tnVenda",
                   "tnDevolCliente", "tnVendaEmpresaCliente", "tnPerda", "tnRemessaConserto", "tnRecTransf",
                   "tnOutrasOperProdEnt", "tnOutrasOperProdSai", "tnOutrasOperBensEnt", "tnOutrasOperBensSai",
                   "tnComplementar", "tnVendaConsumidor", "tnSATCFe"},
                  &T::GetTipoNota);
    p.Enumeration("TipoOperacao", "TTipoOperacao", {"tpEntrada", "tpSaida"}, &T::GetTipoOperacao);
    p.String("DescrOperacao", &T::GetDescrOperacao);
    p.Interface("Cfop", "ICFOP", &T::GetCfop, &T::SetCfop);
    p.String("Serie", &T::GetSerie, &T::SetSerie);
    p.String("Subserie", &T::GetSubserie, &T::SetSubserie);
    p.String("Modelo", &T::GetModelo, &T::SetModelo);
    p.Interface("SerieOp", "ISerie", &T::GetSerieOp, &T::SetSerieOp);
    p.Integer("NumNota", &T::GetNumNota, &T::SetNumNota);
    p.DateTime("DataEmissao", &T::GetDataEmissao, &T::SetDataEmissao);
    p.DateTime("DataSaidaEntrada", &T::GetDataSaidaEntrada, &T::SetDataSaidaEntrada, "TDate");
    p.DateTime("HoraSaidaEntrada", &T::GetHoraSaidaEntrada, &T::SetHoraSaidaEntrada, "TTime");
    p.Enumeration(
        "StatusNfe", "TStatusNfe",
        {"snEmProcessamento", "snProcessada", "snInutilizada", "snRejeitada", "snFormContinuo", "snDenegada"},
        &T::GetStatusNfe, &T::SetStatusNfe);
    p.String("NumReciboNfe", &T::GetNumReciboNfe, &T::SetNumReciboNfe);
    p.String("ProtocoloNfe", &T::GetProtocoloNfe, &T::SetProtocoloNfe);
    p.DateTime("DataProtocolo", &T::GetDataProtocolo, &T::SetDataProtocolo);
    p.Int64("TempoEnvio", &T::GetTempoEnvio, &T::SetTempoEnvio);
    p.String("DigestValue", &T::GetDigestValue, &T::SetDigestValue);
    // XML texts stay the stored bytes.
    p.String("XmlNfe", &T::GetXmlNfe, &T::SetXmlNfe, "WideString");
    p.Boolean("Cancelada", &T::GetCancelada, &T::SetCancelada);
    p.DateTime("DataCancelamento", &T::GetDataCancelamento, &T::SetDataCancelamento);
    p.String("ProtoCancNFe", &T::GetProtoCancNFe, &T::SetProtoCancNFe);
    p.String("XmlCancNfe", &T::GetXmlCancNfe, &T::SetXmlCancNfe, "WideString");
    p.String("JustificativaCanc", &T::GetJustificativaCanc, &T::SetJustificativaCanc);
    p.Boolean("DanfeEmitido", &T::GetDanfeEmitido, &T::SetDanfeEmitido);
    p.Boolean("Conferida", &T::GetConferida, &T::SetConferida);
    p.Boolean("ImpPrincAtivo", &T::GetImpPrincAtivo, &T::SetImpPrincAtivo);
    p.Integer("TipoDACTE", &T::GetTipoDACTE, &T::SetTipoDACTE);
    p.Int64("NumLanc", &T::GetNumLanc, &T::SetNumLanc);
    p.String("DadosAdicionais", &T::GetDadosAdicionais, &T::SetDadosAdicionais);
    p.String("InformacoesAdicionaisFisco", &T::GetInformacoesAdicionaisFisco,
             &T::SetInformacoesAdicionaisFisco);
    p.DateTime("DataHoraContingencia", &T::GetDataHoraContingencia, &T::SetDataHoraContingencia);
    p.String("MotivoContingencia", &T::GetMotivoContingencia, &T::SetMotivoContingencia);
    p.Integer("TipoPagto", &T::GetTipoPagto, &T::SetTipoPagto);
    p.Interface("CartaCorrecao", "ICartaCorrecao", &T::GetCartaCorrecao, &T::SetCartaCorrecao);
    p.Interface("ManifestoDestinatario", "IManifestoDestinatario", &T::GetManifestoDestinatario,
                &T::SetManifestoDestinatario);
    // The three lists are registered with getters only, so callers change their contents through
    // AddItem, AddDuplicata and AddNotaRef rather than replacing them.
    p.List("Itens", &T::GetItens);
    p.List("Duplicatas", &T::GetDuplicatas);
    p.List("NotasRef", &T::GetNotasRef);
    p.String("CnpjEmit", &T::GetCnpjEmit, &T::SetCnpjEmit);
    p.String("InscrEmit", &T::GetInscrEmit, &T::SetInscrEmit);
    p.String("RazaoEmit", &T::GetRazaoEmit, &T::SetRazaoEmit);
    p.Interface("CodMunIBGEEmit", "ICidadeIBGE", &T::GetCodMunIBGEEmit, &T::SetCodMunIBGEEmit);
    p.Enumeration(
        "RegimeTributarioEmit", "TCRTNfe",
        {"rneNaoDefinido", "rneSimplesNacional", "rneSimplesNacionalVendaExcedida", "rneRegimeNormal"},
        &T::GetRegimeTributarioEmit, &T::SetRegimeTributarioEmit);
    p.String("RazaoTransp", &T::GetRazaoTransp, &T::SetRazaoTransp);
    p.String("PlacaVeiculo", &T::GetPlacaVeiculo, &T::SetPlacaVeiculo);
    p.String("UfTransp", &T::GetUfTransp, &T::SetUfTransp);
    p.String("CnpjTransp", &T::GetCnpjTransp, &T::SetCnpjTransp);
    p.String("EnderTransp", &T::GetEnderTransp, &T::SetEnderTransp);
    p.String("CidadeTransp", &T::GetCidadeTransp, &T::SetCidadeTransp);
    p.String("UfVeiculo", &T::GetUfVeiculo, &T::SetUfVeiculo);
    p.String("InscrTransp", &T::GetInscrTransp, &T::SetInscrTransp);
    p.String("UfCidadeTransp", &T::GetUfCidadeTransp, &T::SetUfCidadeTransp);
    p.Integer("Quant", &T::GetQuant, &T::SetQuant);
    p.String("Especie", &T::GetEspecie, &T::SetEspecie);
    p.String("Marca", &T::GetMarca, &T::SetMarca);
    p.String("Numero", &T::GetNumero, &T::SetNumero);
    p.Money("PesoBruto", &T::GetPesoBruto, &T::SetPesoBruto);
    p.Money("PesoLiquido", &T::GetPesoLiquido, &T::SetPesoLiquido);
    p.Boolean("CalcICMSFrete", &T::GetCalcICMSFrete, &T::SetCalcICMSFrete);
    p.Boolean("CalcICMSSeguro", &T::GetCalcICMSSeguro, &T::SetCalcICMSSeguro);
    p.Boolean("CalcICMSOutras", &T::GetCalcICMSOutras, &T::SetCalcICMSOutras);
    p.Money("PercICMSFrete", &T::GetPercICMSFrete, &T::SetPercICMSFrete);
    p.Money("PercICMSSeguro", &T::GetPercICMSSeguro, &T::SetPercICMSSeguro);
    p.Money("PercICMSOutras", &T::GetPercICMSOutras, &T::SetPercICMSOutras);
    p.Money("BaseCalcIcms", &T::GetBaseCalcIcms);
    p.Money("ValorIcms", &T::GetValorIcms);
    p.Money("BaseCalcIcmsSubst", &T::GetBaseCalcIcmsSubst);
    p.Money("ValorIcmsSubst", &T::GetValorIcmsSubst);
    p.Money("TotalProdutos", &T::GetTotalProdutos);
    p.Money("ValorFrete", &T::GetValorFrete, &T::SetValorFrete);
    p.Money("ValorSeguro", &T::GetValorSeguro, &T::SetValorSeguro);
    p.Money("ValorOutrasDesp", &T::GetValorOutrasDesp, &T::SetValorOutrasDesp);
    p.Money("TotalIpi", &T::GetTotalIpi);
    p.Money("TotalPis", &T::GetTotalPis);
    p.Money("TotalCofins", &T::GetTotalCofins);
    p.Money("TotalDesconto", &T::GetTotalDesconto);
    p.Money("Base_Calc_Icms_Sub_Ret", &T::GetBase_Calc_Icms_Sub_Ret);
    p.Money("Valor_Icms_Sub_Ret", &T::GetValor_Icms_Sub_Ret);
    p.Money("TotTrib", &T::GetTotTrib);
    p.Money("BaseCalcISSQN", &T::GetBaseCalcISSQN);
    p.Money("ValorISSQN", &T::GetValorISSQN);
    p.Money("TotalServicos", &T::GetTotalServicos);
    p.Money("TotalPisServ", &T::GetTotalPisServ);
    p.Money("TotalCofinsServ", &T::GetTotalCofinsServ);
    p.Money("TotalDeducoesISSQN", &T::GetTotalDeducoesISSQN);
    p.Money("TotalPisProd", &T::GetTotalPisProd);
    p.Money("TotalCofinsProd", &T::GetTotalCofinsProd);
    p.Money("TotalValCredICMSSN", &T::GetTotalValCredICMSSN);
    p.Money("BaseCalcCredIcmsSN", &T::GetBaseCalcCredIcmsSN);
    p.Money("TotalNota", &T::GetTotalNota);
    p.Money("PercentualCredSN", &T::GetPercentualCredSN);
    p.Money("TotalTaxaEntrega", &T::GetTotalTaxaEntrega, &T::SetTotalTaxaEntrega);
    p.Money("ValorArredondamentoPagamento", &T::GetValorArredondamentoPagamento,
            &T::SetValorArredondamentoPagamento);
}

} // namespace trondel
