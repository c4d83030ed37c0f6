/*
 * Loads fiscal documents from the nota_fiscal table and writes their cancellation back.
 * TFillDestinatario reads the row's tipo_nota letter through TMapTypesNotaFiscalEx and creates the
 * class registered for that kind. For sale, consumer-sale and entry documents it also attaches the
 * client or supplier. TNotaFiscalExDao::Montar then fills every other property from the same row
 * and from related DAOs, and GetNotaFiscal loads the items once a document was found. Cancellation
 * starts in GravarCancelamento, which opens a TDiarioPosCancelamento record before writing and
 * then updates the row and stores the cancellation XML. ConcluirPosCancelamento then runs the
 * follow-up steps, reverses daily totals for processed consumer sales, and closes the record
 * unless some payment still has to be retried.
 */
#include "fiscal/NotaFiscalExDao.h"

#include <cctype>

#include "fiscal/CartaCorrecao.h"
#include "fiscal/DiarioPosCancelamento.h"
#include "fiscal/ManifestoDestinatario.h"
#include "fiscal/NotaFiscalItemExDao.h"
#include "fiscal/NotaFiscalPgtosExDao.h"
#include "fiscal/PosCancelamento.h"
#include "framework/EscritaIninterrupta.h"
#include "mysql/SqlConnection.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// Upper-cased first character, or '\0' for empty text; '\0' matches no case, so empty input falls
// to each switch's default.
char PrimeiraMaiuscula(const std::string& texto) {
    return texto.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(texto[0])));
}

// numlanc and tempo_envio must come as 64-bit integer columns, as the back office declares them.
int64_t Int64DoCampo(const SqlField& campo) {
    // Any other column type raises SqlError, so the whole load fails rather than reading a
    // narrower value.
    if (campo.Type() != FieldType::Largeint)
        throw SqlError("Invalid class typecast");
    return campo.AsInt64();
}

// The integer of the text, or 2 (the back office's default payment kind) when it is not one.
int TipoPagtoDoTexto(const std::string& texto) {
    // Skips leading blanks, then accepts one sign and the digits; for example " 15" parses to 15,
    // while "3a", "-", "" and "15 " all give 2.
    size_t i = 0;
    while (i < texto.size() && std::isspace(static_cast<unsigned char>(texto[i])))
        ++i;
    const size_t inicio = i;
    if (i < texto.size() && (texto[i] == '-' || texto[i] == '+'))
        ++i;
    const size_t digitos = i;
    while (i < texto.size() && std::isdigit(static_cast<unsigned char>(texto[i])))
        ++i;
    // At most ten digits are allowed, which always fits in long long, so std::stoll cannot throw
    // here.
    if (i == digitos || i != texto.size() || i - digitos > 10)
        return 2;
    // Taking the text from inicio keeps the sign and drops the leading blanks.
    const long long valor = std::stoll(texto.substr(inicio));
    // Ten digits can still exceed int; for example 9999999999 passes the digit count and is caught
    // here, giving 2.
    if (valor < INT32_MIN || valor > INT32_MAX)
        return 2;
    return static_cast<int>(valor);
}

// A document without a branch gives 0, so callers build their keys and SQL with filial_id 0
// instead of failing.
int FilialIdDe(const INotaFiscalEx& nota) {
    const auto filial = nota.GetFilial();
    return filial ? filial->GetFilialId() : 0;
}

} // namespace

// Only the first character counts, case-insensitively, so "venda" and "V" both give tnVenda; 'R',
// empty text and any unknown letter all fall to tnRecTransf.
TTipoNota TMapTypesNotaFiscalEx::TipoNotaFromStr(const std::string& Value) {
    switch (PrimeiraMaiuscula(Value)) {
    case 'D':
        return tnDevolForn;
    case 'E':
        return tnEntrada;
    case 'M':
        return tnVendaEmpresa;
    case 'T':
        return tnTransferencia;
    case 'V':
        return tnVenda;
    case 'C':
        return tnDevolCliente;
    case 'B':
        return tnVendaEmpresaCliente;
    case 'P':
        return tnPerda;
    case 'S':
        return tnRemessaConserto;
    case 'I':
        return tnOutrasOperProdEnt;
    case 'L':
        return tnOutrasOperProdSai;
    case 'O':
        return tnOutrasOperBensEnt;
    case 'K':
        return tnOutrasOperBensSai;
    case 'X':
        return tnComplementar;
    case 'F':
        return tnVendaConsumidor;
    case 'A':
        return tnSATCFe;
    default:
        return tnRecTransf;
    }
}

// The array is indexed by the enum value, so it has to list the letters in TTipoNota's declaration
// order; any value past tnSATCFe becomes "R".
std::string TMapTypesNotaFiscalEx::TipoNotaToStr(TTipoNota Value) {
    static const char* const letras[] = {"D", "E", "M", "T", "V", "C", "B", "P", "S",
                                         "R", "I", "L", "O", "K", "X", "F", "A"};
    return Value <= tnSATCFe ? letras[Value] : "R";
}

// Empty or unknown text gives snFormContinuo; the query already turns an empty status_nfe into
// "F", which reaches the same default.
TStatusNfe TMapTypesNotaFiscalEx::StatusNfeFromStr(const std::string& Value) {
    switch (PrimeiraMaiuscula(Value)) {
    case 'D':
        return snDenegada;
    case 'E':
        return snEmProcessamento;
    case 'I':
        return snInutilizada;
    case 'P':
        return snProcessada;
    case 'R':
        return snRejeitada;
    default:
        return snFormContinuo;
    }
}

// Only 1, 2 and 9 are kept; any other value, such as 3 or a negative, becomes 0.
uint8_t TMapTypesNotaFiscalEx::AmbienteFromInt(int Value) {
    return Value == 1 || Value == 2 || Value == 9 ? static_cast<uint8_t>(Value) : 0;
}

// Codes 1 to 3 map to the three regimes; anything else, 0 included, gives rneNaoDefinido.
TCRTNfe TMapTypesNotaFiscalEx::CrtFromInt(int Value) {
    switch (Value) {
    case 1:
        return rneSimplesNacional;
    case 2:
        return rneSimplesNacionalVendaExcedida;
    case 3:
        return rneRegimeNormal;
    default:
        return rneNaoDefinido;
    }
}

// Only the first character is read: "1x" gives 1, while empty text or any other leading character
// gives 9.
uint8_t TMapTypesNotaFiscalEx::FreteContaFromStr(const std::string& Value) {
    if (Value.empty())
        return 9;
    switch (Value[0]) {
    case '0':
        return 0;
    case '1':
        return 1;
    case '2':
        return 2;
    default:
        return 9;
    }
}

// Several kinds share one registered class: tnVendaEmpresaCliente with tnVendaEmpresa, and the
// four OutrasOper kinds with each other. tnSATCFe and any other unlisted kind get the plain
// NotaFiscalEx.
std::string TFillDestinatario::NomeRegistrado(TTipoNota TipoNota) {
    switch (TipoNota) {
    case tnVenda:
        return "NotaFiscalVenda";
    case tnVendaConsumidor:
        return "NotaFiscalVendaConsumidor";
    case tnEntrada:
        return "NotaFiscalEntrada";
    case tnDevolForn:
        return "NotaFiscalDevol";
    case tnDevolCliente:
        return "NotaFiscalDevCliente";
    case tnVendaEmpresa:
    case tnVendaEmpresaCliente:
        return "NotaFiscalVendaEmpresa";
    case tnTransferencia:
        return "NotaFiscalTransf";
    case tnRecTransf:
        return "NotaFiscalRecTransf";
    case tnPerda:
        return "NotaFiscalPerda";
    case tnRemessaConserto:
        return "NotaFiscalRemessaConserto";
    case tnOutrasOperProdEnt:
    case tnOutrasOperProdSai:
    case tnOutrasOperBensEnt:
    case tnOutrasOperBensSai:
        return "NotaFiscalOutrasOper";
    case tnComplementar:
        return "NotaFiscalComplementar";
    default:
        return "NotaFiscalEx";
    }
}

INotaFiscalExPtr TFillDestinatario::CriarNotaFiscal(const SqlRowSource& Row) {
    const TTipoNota tipo = TMapTypesNotaFiscalEx::TipoNotaFromStr(Row.FieldByName("tipo_nota").AsString());
    // Kinds without a class here raise EUnregistredEntity before any counterpart is read.
    auto nota = TBaseDao::Criar<INotaFiscalEx>(NomeRegistrado(tipo));
    // Only three kinds get a counterpart here, and only tnVendaConsumidor tolerates a missing one:
    // it skips the lookup when clientes_id is zero or less.
    switch (tipo) {
    case tnVenda:
        IntfCast<INotaFiscalVenda>(nota)->SetCliente(
            TClienteDao::GetCliente(Row.FieldByName("clientes_id").AsInteger()));
        break;
    case tnVendaConsumidor: {
        const int cliente = Row.FieldByName("clientes_id").AsInteger();
        if (cliente > 0)
            IntfCast<INotaFiscalVendaConsumidor>(nota)->SetCliente(TClienteDao::GetCliente(cliente));
        break;
    }
    case tnEntrada:
        IntfCast<INotaFiscalEntrada>(nota)->SetFornecedor(
            TForneceDao::GetFornece(Row.FieldByName("fornece_id").AsInteger()));
        break;
    default:
        // Kinds from tnSATCFe on share the plain NotaFiscalEx class, so their kind is set
        // explicitly; below tnSATCFe no SetTipoNota is called here.
        if (tipo >= tnSATCFe)
            nota->SetTipoNota(tipo);
        break;
    }
    return nota;
}

// The named parameters :nota_fiscal_id and :filial_id receive the values GetNotaFiscal passes, in
// that order. The status_nfe expression replaces an empty status with "F" before StatusNfeFromStr
// sees it.
std::string TNotaFiscalExDao::SelectText() {
    return " select \n"
           "   nota_fiscal_id, \n"
           "   filial_id, \n"
           "   data_emissao, \n"
           "   data_saida_entrada, \n"
           "   hora_saida, \n"
           "   entrada_saida, \n"
           "   cfop, \n"
           "   serie, \n"
           "   subserie, \n"
           "   num_nota, \n"
           "   modelo, \n"
           "   cnpj_emit, \n"
           "   inscr_emit, \n"
           "   razao_emit, \n"
           "   cnpj_dest, \n"
           "   inscr_dest, \n"
           "   razao_dest, \n"
           "   base_calc_icms, \n"
           "   valor_icms, \n"
           "   base_calc_icms_subst, \n"
           "   valor_icms_subst, \n"
           "   total_produtos, \n"
           "   valor_frete, \n"
           "   valor_seguro, \n"
           "   outras_depesas, \n"
           "   total_ipi, \n"
           "   total_nota, \n"
           "   total_desconto, \n"
           "   razao_transp, \n"
           "   frete_conta, \n"
           "   placa_veiculo, \n"
           "   uf_transp, \n"
           "   cnpj_transp, \n"
           "   ender_transp, \n"
           "   cidade_transp, \n"
           "   uf_veiculo, \n"
           "   inscr_trans, \n"
           "   quant, \n"
           "   especie, \n"
           "   marca, \n"
           "   numero, \n"
           "   peso_bruto, \n"
           "   peso_liqui, \n"
           "   dados_adicionais, \n"
           "   conferida, \n"
           "   uf_cidade_transp, \n"
           "   chave, \n"
           "   num_recibonfe, \n"
           "   proto_nfe, \n"
           "   tipo_nota, \n"
           "   mod_frete, \n"
           "   cancelada, \n"
           "   data_cancelamento, \n"
           "   total_produtos_bruto, \n"
           "   if(status_nfe <> \"\", status_nfe, \"F\") as status_nfe, \n"
           "   danfe_emitido, \n"
           "   fornece_id, \n"
           "   clientes_id, \n"
           "   empresa_id, \n"
           "   filial_id_trans, \n"
           "   tipo_danfe, \n"
           "   calc_icms_frete, \n"
           "   calc_icms_seguro, \n"
           "   calc_icms_outras, \n"
           "   perc_icms_frete, \n"
           "   perc_icms_seguro, \n"
           "   perc_icms_outras, \n"
           "   imp_princ_ativo, \n"
           "   ambiente_nfe, \n"
           "   tipo_dacte, \n"
           "   numlanc, \n"
           "   tot_trib, \n"
           "   ind_presenca, \n"
           "   data_hora_contingencia, \n"
           "   motivo_contingencia, \n"
           "   deducao_issqn, \n"
           "   base_calc_issqn, \n"
           "   valor_issqn, \n"
           "   data_protocolo, \n"
           "   tipo_emissao, \n"
           "   tempo_envio, \n"
           "   proto_canc_nfe, \n"
           "   digest_value, \n"
           "   total_taxa_entrega, \n"
           "   tipo_pagto, \n"
           "   emit_crt \n"
           " from nota_fiscal \n"
           " where nota_fiscal_id = :nota_fiscal_id and filial_id = :filial_id ";
}

// Primeiro builds the document from the first matching row with Montar; an unknown id returns an
// empty pointer, and then no item query runs.
INotaFiscalExPtr TNotaFiscalExDao::GetNotaFiscal(int NotaFiscalId, int FilialId) {
    auto nota = Primeiro<INotaFiscalEx>(SelectText(), {NotaFiscalId, FilialId}, Montar);
    if (nota)
        TNotaFiscalItemExDao::CarregarItens(nota, FilialId);
    return nota;
}

INotaFiscalExPtr TNotaFiscalExDao::Montar(const SqlRowSource& Row) {
    auto campo = [&Row](const char* nome) { return Row.FieldByName(nome); };
    // The kind is decided first because it chooses the class that every later setter reaches.
    auto nota = TFillDestinatario::CriarNotaFiscal(Row);
    const int filialId = campo("filial_id").AsInteger();
    const int notaId = campo("nota_fiscal_id").AsInteger();

    // The branch, CFOP, series, correction letter and manifest each come from another DAO, so one
    // document costs several more queries.
    nota->SetFilial(TFilialDao::GetFilial(filialId));
    const std::string cfop = campo("cfop").AsString();
    // An empty cfop column leaves the document without a CFOP instead of looking one up.
    nota->SetCfop(cfop.empty() ? nullptr : TCFOPDao::GetCFOP(cfop));
    nota->SetStatusNfe(TMapTypesNotaFiscalEx::StatusNfeFromStr(campo("status_nfe").AsString()));
    // The operation series is looked up by kind, which is read from tipo_nota a second time; the
    // serie column is stored as text separately.
    nota->SetSerieOp(
        TSerieDao::GetSerie(TMapTypesNotaFiscalEx::TipoNotaFromStr(campo("tipo_nota").AsString())));
    nota->SetFreteConta(TMapTypesNotaFiscalEx::FreteContaFromStr(campo("frete_conta").AsString()));
    nota->SetConferida(Flag(campo("conferida")));
    nota->SetDanfeEmitido(Flag(campo("danfe_emitido")));
    nota->SetNotaFiscalId(notaId);
    nota->SetDataEmissao(campo("data_emissao").AsDateTime());
    nota->SetDataSaidaEntrada(campo("data_saida_entrada").AsDateTime());
    nota->SetSerie(campo("serie").AsString());
    nota->SetSubserie(campo("subserie").AsString());
    nota->SetNumNota(campo("num_nota").AsInteger());
    nota->SetModelo(campo("modelo").AsString());
    nota->SetCnpjEmit(campo("cnpj_emit").AsString());
    nota->SetInscrEmit(campo("inscr_emit").AsString());
    nota->SetRazaoEmit(campo("razao_emit").AsString());
    nota->SetCnpjDest(campo("cnpj_dest").AsString());
    nota->SetInscrDest(campo("inscr_dest").AsString());
    nota->SetRazaoDest(campo("razao_dest").AsString());
    nota->SetValorFrete(campo("valor_frete").AsCurrency());
    nota->SetValorSeguro(campo("valor_seguro").AsCurrency());
    nota->SetValorOutrasDesp(campo("outras_depesas").AsCurrency());
    nota->SetRazaoTransp(campo("razao_transp").AsString());
    nota->SetPlacaVeiculo(campo("placa_veiculo").AsString());
    nota->SetUfTransp(campo("uf_transp").AsString());
    nota->SetCnpjTransp(campo("cnpj_transp").AsString());
    nota->SetEnderTransp(campo("ender_transp").AsString());
    nota->SetCidadeTransp(campo("cidade_transp").AsString());
    nota->SetUfVeiculo(campo("uf_veiculo").AsString());
    nota->SetInscrTransp(campo("inscr_trans").AsString());
    nota->SetQuant(campo("quant").AsInteger());
    nota->SetEspecie(campo("especie").AsString());
    nota->SetMarca(campo("marca").AsString());
    nota->SetNumero(campo("numero").AsString());
    nota->SetPesoBruto(campo("peso_bruto").AsCurrency());
    nota->SetPesoLiquido(campo("peso_liqui").AsCurrency());
    nota->SetDadosAdicionais(campo("dados_adicionais").AsString());
    nota->SetUfCidadeTransp(campo("uf_cidade_transp").AsString());
    nota->SetNumReciboNfe(campo("num_recibonfe").AsString());
    nota->SetProtocoloNfe(campo("proto_nfe").AsString());
    // Narrowed by static_cast, so only the low byte is kept: 257 becomes 1.
    nota->SetTipoDanfe(static_cast<uint8_t>(campo("tipo_danfe").AsInteger()));
    nota->SetCancelada(Flag(campo("cancelada")));
    nota->SetDataCancelamento(campo("data_cancelamento").AsDateTime());
    nota->SetCalcICMSFrete(Flag(campo("calc_icms_frete")));
    nota->SetCalcICMSSeguro(Flag(campo("calc_icms_seguro")));
    nota->SetCalcICMSOutras(Flag(campo("calc_icms_outras")));
    nota->SetPercICMSFrete(campo("perc_icms_frete").AsCurrency());
    nota->SetPercICMSSeguro(campo("perc_icms_seguro").AsCurrency());
    nota->SetPercICMSOutras(campo("perc_icms_outras").AsCurrency());
    nota->SetImpPrincAtivo(Flag(campo("imp_princ_ativo")));
    nota->SetAmbienteNfe(TMapTypesNotaFiscalEx::AmbienteFromInt(campo("ambiente_nfe").AsInteger()));
    nota->SetTipoDACTE(campo("tipo_dacte").AsInteger());
    // numlanc and tempo_envio go through Int64DoCampo, so a column of another type makes the whole
    // Montar raise SqlError.
    nota->SetNumLanc(Int64DoCampo(campo("numlanc")));
    nota->SetRegimeTributarioEmit(TMapTypesNotaFiscalEx::CrtFromInt(campo("emit_crt").AsInteger()));
    try {
        nota->SetHoraSaidaEntrada(campo("hora_saida").AsDateTime());
    } catch (const std::exception&) {
        // A time the back office could not store is no reason to refuse the document.
        nota->SetHoraSaidaEntrada(TDateTime());
    }
    nota->SetChave(PreencheNFeChave(campo("chave").AsString()));
    // Both lookups are keyed by branch and document id, read from the same row.
    nota->SetCartaCorrecao(TCartaCorrecaoDao::GetCartaCorrecao(filialId, notaId));
    nota->SetManifestoDestinatario(TManifestoDestinatarioDao::GetManifesto(filialId, notaId));
    nota->SetIndPresenca(static_cast<int16_t>(campo("ind_presenca").AsInteger()));
    nota->SetDataHoraContingencia(campo("data_hora_contingencia").AsDateTime());
    nota->SetMotivoContingencia(campo("motivo_contingencia").AsString());
    // Only a positive protocol date is copied; zero or less leaves DataProtocolo as the object
    // started.
    const TDateTime protocolo = campo("data_protocolo").AsDateTime();
    if (protocolo.Value() > 0)
        nota->SetDataProtocolo(protocolo);
    nota->SetTipoEmissao(static_cast<uint8_t>(campo("tipo_emissao").AsInteger()));
    nota->SetTempoEnvio(Int64DoCampo(campo("tempo_envio")));
    nota->SetProtoCancNFe(campo("proto_canc_nfe").AsString());
    nota->SetDigestValue(campo("digest_value").AsString());
    nota->SetTotalTaxaEntrega(campo("total_taxa_entrega").AsCurrency());
    // tipo_pagto is read as text and parsed, so an unparseable value becomes 2 instead of raising.
    nota->SetTipoPagto(TipoPagtoDoTexto(campo("tipo_pagto").AsString()));
    // This must run after both dates are set, including the empty time from the catch above. It
    // adds the date part of one to the time part of the other: a day value of 45000 plus a time of
    // 0.5 gives 45000.5, noon of that day.
    if (nota->GetTipoNota() == tnVendaConsumidor) {
        // The NFC-e keeps its emission time in hora_saida.
        nota->SetDataEmissao(TDateTime(nota->GetDataEmissao().DateOf().Value() +
                                       nota->GetHoraSaidaEntrada().TimeOf().Value()));
    }
    return nota;
}

bool TNotaFiscalExDao::GravarCancelamento(const INotaFiscalExPtr& NotaFiscal, bool AtualizarTotalDiario,
                                          std::string* Pendencias) {
    const int filialId = FilialIdDe(*NotaFiscal);
    const int notaId = NotaFiscal->GetNotaFiscalId();
    TEscritaIninterrupta escrita;
    // Before the first write: whatever stops us from here on, the next export knows what to finish.
    TDiarioPosCancelamento::Abre(filialId, notaId, AtualizarTotalDiario);
    TSqlMount mount(TSqlMount::mtUpdate, "nota_fiscal");
    mount.AddString("cancelada", "S");
    mount.AddDate("data_cancelamento", NotaFiscal->GetDataCancelamento());
    // std::stoi raises std::invalid_argument for a non-numeric user id, and by then the
    // TDiarioPosCancelamento record is already open.
    mount.AddInteger("cance_usuario_id", std::stoi(TConfigSistemaVEK::UsuarioId()));
    mount.AddString("proto_canc_nfe", NotaFiscal->GetProtoCancNFe());
    mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
    mount.SetWhere("where filial_id = " + std::to_string(filialId) +
                   " and nota_fiscal_id = " + std::to_string(notaId));
    // Exactly one updated row counts as success.
    const int64_t linhas = dmGerente().ExecutarSqlMountLocal(mount);
    if (linhas != 1) {
        // Nothing was written (no such row, or a branch the document does not name).
        TDiarioPosCancelamento::Fecha(filialId, notaId);
        return false;
    }
    bool resultado = true;
    // An empty cancellation XML counts as stored, and nothing is written to xml_nfe_canc.
    if (!NotaFiscal->GetXmlCancNfe().empty())
        resultado = GravarXmlCancelamento(NotaFiscal);
    // Marked in memory on both paths below, since the row already says cancelled.
    NotaFiscal->SetCancelada(true);
    if (!resultado) {
        // The add-on and the audit copy follow whatever became of the XML; the totals only a stored one.
        RegistrarVolmeraCancelamento(NotaFiscal);
        AtualizarPafNotaFiscal(NotaFiscal);
        // The TDiarioPosCancelamento record is left open on this path, and the daily total is not
        // reversed.
        return false;
    }
    std::string pendencias;
    // The result is not used: pending payments still give true and are reported only through
    // Pendencias.
    ConcluirPosCancelamento(NotaFiscal, AtualizarTotalDiario, pendencias);
    // Pendencias may be null; the text is copied out only when a target is given.
    if (Pendencias)
        *Pendencias = pendencias;
    return true;
}

bool TNotaFiscalExDao::ConcluirPosCancelamento(const INotaFiscalExPtr& NotaFiscal, bool AtualizarTotalDiario,
                                               std::string& Pendencias) {
    const int filialId = FilialIdDe(*NotaFiscal);
    TEscritaIninterrupta escrita;
    RegistrarVolmeraCancelamento(NotaFiscal);
    AtualizarPafNotaFiscal(NotaFiscal);
    TEstornoTotalDiario estorno;
    // Only a processed consumer sale with AtualizarTotalDiario set reverses the daily total;
    // otherwise estorno keeps its default value.
    if (AtualizarTotalDiario && NotaFiscal->GetTipoNota() == tnVendaConsumidor &&
        NotaFiscal->GetStatusNfe() == snProcessada)
        estorno = TNotaFiscalPgtosExDao::EstornarTotalDiario(NotaFiscal->GetNotaFiscalId(), filialId,
                                                             NotaFiscal->GetDataEmissao());
    Pendencias.clear();
    // Joins ids with ", ": {3, 7} gives "3, 7", and an empty list gives empty text.
    auto lista = [](const std::vector<int>& ids) {
        std::string texto;
        for (int id : ids)
            texto += (texto.empty() ? "" : ", ") + std::to_string(id);
        return texto;
    };
    if (!estorno.SemTipo.empty())
        Pendencias = "pagamento(s) " + lista(estorno.SemTipo) +
                     " sem tipo de pagamento cadastrado: não retirado(s) do total diário";
    // This message is appended after "; " when the first one is already there, so both kinds of
    // pending payment appear in one text.
    if (!estorno.NaoEstornados.empty())
        Pendencias += (Pendencias.empty() ? "" : "; ") + std::string("pagamento(s) ") +
                      lista(estorno.NaoEstornados) +
                      ": o total diário mudou a cada tentativa; fica para a próxima exportação";
    // A payment without a type waits for nobody: the record closes and the payment is told. One whose
    // total kept changing is tried again by the next export.
    if (estorno.NaoEstornados.empty())
        TDiarioPosCancelamento::Fecha(filialId, NotaFiscal->GetNotaFiscalId());
    // Gives true only when neither list left a pending payment.
    return Pendencias.empty();
}

// Forwards to TPosCancelamento, so both cancellation paths above reach the same step.
void TNotaFiscalExDao::RegistrarVolmeraCancelamento(const INotaFiscalExPtr& NotaFiscal) {
    TPosCancelamento::RegistrarVolmeraCancelamento(NotaFiscal);
}

void TNotaFiscalExDao::AtualizarPafNotaFiscal(const INotaFiscalExPtr& NotaFiscal) {
    TPosCancelamento::AtualizarPafNotaFiscal(NotaFiscal);
}

// A second cancellation of the same document replaces the earlier XML row rather than failing on
// its key.
bool TNotaFiscalExDao::GravarXmlCancelamento(const INotaFiscalExPtr& NotaFiscal) {
    // The XML goes as the bytes it came in (UTF-8 from the authority): bound as binary, the server
    // converts it neither from the connection's character set nor to the column's.
    const int64_t linhas = dmGerente().ExecutarSqlParams(
        " replace into xml_nfe_canc ( nota_fiscal_id, filial_id, xml_canc, lojas_leram ) values ( ?, ?, "
        "cast(? as binary), ? ) ",
        {NotaFiscal->GetNotaFiscalId(), FilialIdDe(*NotaFiscal), NotaFiscal->GetXmlCancNfe(),
         TConfigSistemaVEK::LojasLeram()});
    // One row written anew, or two: the row there before went and ours took its place.
    return linhas == 1 || linhas == 2;
}

} // namespace trondel
