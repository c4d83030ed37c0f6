/*
 * Builds the export listing in a temporary table on the given connection and answers the window's
 * queries against it. Pesquisar validates the filters, recreates tmp_trondel and fills it.
 * Third-party purchases go in first, then own NF-e, NFC-e and CF-e-SAT, each through Enche, which
 * counts rows merged by key and keys cut to fit. Only after a successful search do AbreListagem,
 * ordering and marking see a listing. The free functions read and check dates, branch ids and
 * filters typed by the user or given as arguments.
 */
#include "export/PesquisaDocumentos.h"

#include <charconv>
#include <stdexcept>

#include "framework/UserInteraction.h"
#include "mysql/SqlDataSet.h"

namespace trondel {

namespace {

// The listing table keeps the back office's 8-bit text: "Própria" goes to the server as latin1.
// The XML columns hold bytes: the stored documents go in and come out as they are, whatever the
// character set of the database or of the connection (a text column would be converted to it).
const char* const kCriaTabela =
    "CREATE temporary TABLE tmp_trondel (   chave varchar(50),   modelo char(3),   nota_fiscal_id int(11) "
    "NOT "
    "NULL,   numnota bigint(20) NOT NULL,   dtemissao date NOT NULL,   data_saida_entrada date NOT NULL,   "
    "dest_razao varchar(100) NOT NULL,   entrada_saida char(1),   xml_autorizado longblob,   xml_cancelado "
    "longblob,   marcado char(1) default \"N\",   cancelada char (1) default \"N\",   tipo_emissao "
    "varchar(10),   "
    "PRIMARY KEY  (chave) ) ENGINE=MyISAM";

// The table is keyed on chave, so a later fill's row with the same key replaces an earlier one;
// the last fill to list a key wins.
const char* const kReplaceInto =
    "replace into tmp_trondel (chave, modelo, nota_fiscal_id, numnota, dtemissao, data_saida_entrada, "
    "entrada_saida, dest_razao, xml_autorizado, xml_cancelado, cancelada, tipo_emissao)";

// The back office's tables allow NULL where the listing table does not, and may hold keys longer than
// its column: a fill runs without strict mode, so such a row is listed with an empty value or a cut
// key instead of stopping the search. The session's own mode comes back afterwards.
class ModoListagem {
public:
    // Reads the session's mode and warning limit before changing them, so the destructor can put
    // them back.
    explicit ModoListagem(SqlConnection& c) : FConexao(c) {
        auto ds = c.Query("select @@session.sql_mode, @@session.max_error_count");
        FModo = ds->Field(0).AsString();
        FMaxErros = ds->Field(1).AsInt64();
        // Enough warnings kept to count every cut key of a month.
        c.Execute("set session sql_mode = \"NO_ENGINE_SUBSTITUTION\", max_error_count = 65535");
    }
    // The destructor may run while a failed fill unwinds, so it must not throw; a restore that
    // fails is dropped.
    ~ModoListagem() {
        try {
            FConexao.Execute("set session sql_mode = ?, max_error_count = ?",
                             {Variant(FModo), Variant(FMaxErros)});
        } catch (const std::exception&) {
            // The connection is gone; the statement that failed already tells why.
        }
    }

private:
    SqlConnection& FConexao;
    std::string FModo;
    int64_t FMaxErros = 64;
};

std::string Periodo(const TFiltrosPesquisa& f) {
    const auto inicio = LeData(f.dataInicio);
    const auto fim = LeData(f.dataFim);
    if (!inicio || !fim)
        throw std::invalid_argument("Período inválido");
    // Both dates go in as yyyymmdd literals; an unreadable date throws invalid_argument, which
    // stops the whole search.
    return " between \"" + inicio->Format("yyyymmdd") + "\" and \"" + fim->Format("yyyymmdd") + "\"";
}

} // namespace

// A parse exception and an empty date both come back as nullopt, so callers test just one thing.
std::optional<TDateTime> LeData(const std::string& texto) {
    try {
        const TDateTime d = TDateTime::ParseShortDate(texto);
        if (d.IsEmpty())
            return std::nullopt;
        return d;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Turns an argument into the window's DD/MM/AAAA text, or nullopt. "AAAA-MM-DD" is reordered, and
// D/M/AAAA has day and month zero-padded, so "5/3/" followed by a four-digit year becomes "05/03/"
// followed by that year.
std::optional<std::string> DataArgumento(const std::string& texto) {
    std::string janela = texto;
    if (texto.size() == 10 && texto[4] == '-' && texto[7] == '-') {
        janela = texto.substr(8, 2) + "/" + texto.substr(5, 2) + "/" + texto.substr(0, 4);
    } else {
        // D/M/AAAA: day and month may come without their leading zero.
        const auto barra1 = texto.find('/'), barra2 = texto.find('/', barra1 + (barra1 != std::string::npos));
        if (barra1 == std::string::npos || barra2 == std::string::npos)
            return std::nullopt;
        const std::string dia = texto.substr(0, barra1), mes = texto.substr(barra1 + 1, barra2 - barra1 - 1);
        if (dia.empty() || dia.size() > 2 || mes.empty() || mes.size() > 2)
            return std::nullopt;
        janela = std::string(2 - dia.size(), '0') + dia + "/" + std::string(2 - mes.size(), '0') + mes + "/" +
                 texto.substr(barra2 + 1);
    }
    // After padding, positions 2 and 5 must be slashes and every other character a digit; the size
    // test then rejects a year that is not four digits, and LeData rejects impossible days.
    for (size_t i = 0; i < janela.size(); ++i)
        if (i == 2 || i == 5 ? janela[i] != '/' : (janela[i] < '0' || janela[i] > '9'))
            return std::nullopt;
    if (janela.size() != 10 || !LeData(janela))
        return std::nullopt;
    return janela;
}

std::optional<int> FilialArgumento(const std::string& texto) {
    int id = 0;
    const char* fim = texto.data() + texto.size();
    const auto [p, erro] = std::from_chars(texto.data(), fim, id);
    // Rejects empty text, trailing characters such as "12a", values outside int's range, zero and
    // negatives.
    if (texto.empty() || erro != std::errc() || p != fim || id <= 0)
        return std::nullopt;
    return id;
}

// The checks run in a fixed order, and the first failure is returned with the field to focus; an
// end date before the start date points at the start date.
std::optional<TAvisoFiltro> ValidaFiltros(const TFiltrosPesquisa& f) {
    if (f.filialId == 0)
        return TAvisoFiltro{"É necessário definir a filial.", TCampoFiltro::Filial};
    const auto inicio = LeData(f.dataInicio);
    if (!inicio)
        return TAvisoFiltro{"Informe a data inicial.", TCampoFiltro::DataInicio};
    const auto fim = LeData(f.dataFim);
    if (!fim)
        return TAvisoFiltro{"Informe a data final.", TCampoFiltro::DataFim};
    if (*fim < *inicio)
        return TAvisoFiltro{"A data inicial não pode ser maior que a data final.", TCampoFiltro::DataInicio};
    if (!f.emissaoPropria && !f.emissaoTerceiro)
        return TAvisoFiltro{"É necessário definir pelo menos um filtro para \"Emissão do documento\".",
                            TCampoFiltro::EmissaoPropria};
    // Document types matter only for own documents; the type field is offered for focus only when
    // its NF-e box is enabled.
    if (f.emissaoPropria && !f.tipoNFe && !f.tipoNFCe && !f.tipoSAT)
        return TAvisoFiltro{"É necessário definir pelo menos um filtro para \"Tipo do documento\".",
                            f.tipoNFeHabilitado ? TCampoFiltro::TipoDocNFe : TCampoFiltro::Nenhum};
    return std::nullopt;
}

// This is also the list DefineOrdem checks against, since the order text is spliced into SQL.
const std::vector<std::string>& ColunasListagem() {
    static const std::vector<std::string> colunas = {
        "numnota",       "modelo",         "tipo_emissao", "dtemissao",      "data_saida_entrada",
        "entrada_saida", "dest_razao",     "chave",        "nota_fiscal_id", "marcado",
        "cancelada",     "xml_autorizado", "xml_cancelado"};
    return colunas;
}

std::vector<TFilialLista> MyFilial(SqlConnection& conexao) {
    // Lists branches that are not deleted, not marked as an office and not id 1, each shown as "id
    // - name".
    auto ds = conexao.Query("select concat(filial_id, \" - \", nome) as nome, filial_id from filial\n"
                            "where apagado <> \"S\"\n"
                            "and escritorio <> \"S\"\n"
                            "and filial_id <> 1");
    std::vector<TFilialLista> filiais;
    for (; !ds->Eof(); ds->Next())
        filiais.push_back({ds->FieldByName("filial_id").AsInteger(), ds->FieldByName("nome").AsString()});
    return filiais;
}

std::string ModeloGetText(const std::string& modelo) {
    if (modelo == "65")
        return "NFC-e";
    if (modelo == "59")
        return "CF-e-SAT";
    if (modelo == "55")
        return "NF-e";
    return modelo;
}

std::string CnpjFilial(SqlConnection& conexao, int filialId) {
    const std::string sql =
        "select cgc from filial where filial_id = " + std::to_string(filialId) + " and apagado <> \"S\"";
    Variant v;
    try {
        v = conexao.Scalar(sql);
    } catch (const SqlError& e) {
        // As the data module's one-value read: the box first, then the error to the caller.
        ExibeErro(std::string("Erro no método executescalar, erro: ") + e.what() + "\r\nComando: " + sql);
        // The error is rethrown after the box, so callers still see the failure.
        throw;
    }
    std::string digitos;
    // Only digits are kept, so a formatted CNPJ yields 14 digits; a NULL yields an empty string,
    // which NotasSemRegistro's size test rejects.
    for (char c : v.IsNull() ? std::string() : v.AsString())
        if (c >= '0' && c <= '9')
            digitos += c;
    return digitos;
}

// Empty when nothing was lost; when both counts are set, the two sentences are joined with CR LF.
std::string AvisoPerdas(const TPerdasListagem& p) {
    std::string texto;
    if (p.unidas > 0)
        texto += std::to_string(p.unidas) +
                 " documento(s) com a mesma chave de acesso de outro foram unidos numa só linha da listagem.";
    if (p.cortadas > 0)
        texto += std::string(texto.empty() ? "" : "\r\n") + std::to_string(p.cortadas) +
                 " chave(s) de acesso longas demais foram cortadas na listagem.";
    return texto;
}

TPesquisaDocumentos::TPesquisaDocumentos(SqlConnection& conexao) : FConexao(conexao) {}

int TPesquisaDocumentos::Pesquisar(const TFiltrosPesquisa& filtros) {
    // Invalid filters throw before anything is touched, so an earlier listing stays as it was.
    if (const auto aviso = ValidaFiltros(filtros))
        throw std::invalid_argument(aviso->texto);
    FQtdeMarcados = 0;
    FPerdas = {};
    FFilialId = filtros.filialId;
    // FTemListagem is false from here until the count below succeeds, so a fill that throws leaves
    // no listing open.
    CriaTabelaTemporaria();
    if (filtros.emissaoTerceiro)
        InsereTerceiros(filtros);
    if (filtros.emissaoPropria) {
        if (filtros.tipoNFe)
            InserePropria(filtros, "55");
        if (filtros.tipoNFCe)
            InserePropria(filtros, "65");
        if (filtros.tipoSAT)
            InsereCFeSAT(filtros);
    }
    // FFiltros is stored only after every fill has succeeded.
    FFiltros = filtros;
    // The first search orders by issue date; later searches keep whatever order the user chose.
    if (FOrdem.empty())
        FOrdem = "dtemissao";
    FQtdeRegistros = FConexao.Scalar("select count(*) from tmp_trondel").AsInteger();
    FTemListagem = true;
    return FQtdeRegistros;
}

void TPesquisaDocumentos::CriaTabelaTemporaria() {
    FTemListagem = false;
    FConexao.Execute("drop table if exists tmp_trondel");
    FConexao.Execute(kCriaTabela);
}

void TPesquisaDocumentos::InsereTerceiros(const TFiltrosPesquisa& f) {
    std::string sql = kReplaceInto;
    sql +=
        " select distinct   xml_env.chave_nfe as chave,   nf.modelo,   nf.nota_fiscal_id,   nf.num_nota,   "
        "nf.data_emissao,   nf.data_saida_entrada,   nf.entrada_saida,   nf.razao_dest,   "
        "nfe_cab_xml.imagem_nfe "
        "as xml_autorizado,   \"\" as xml_cancelado,   nf.cancelada,   \"Terceiro\" as tipo_emissao";
    sql += " from   nota_fiscal nf";
    sql +=
        " left join   nfe_cab xml_env on (xml_env.fillogica_id = nf.filial_id                       and "
        "xml_env.fornece_id = nf.fornece_id                       and xml_env.numnota = nf.num_nota          "
        "             and xml_env.apagado = \"N\")";
    sql +=
        " left join   nfe_cab_xml on (xml_env.filfisica_id = nfe_cab_xml.filfisica_id                   and "
        "xml_env.nfe_cab_id = nfe_cab_xml.nfe_cab_id                   and nfe_cab_xml.apagado = \"N\")";
    sql += " where   nf.filial_id = " + std::to_string(f.filialId);
    sql += "  and ";
    // Third-party documents are dated by issue or by entry, as the filter asks.
    sql += f.consDatasEntrada == TConsDataEntrada::Emissao ? "nf.data_emissao" : "nf.data_saida_entrada";
    sql += Periodo(f);
    sql += "  and nf.apagado = \"N\" ";
    sql += "  and nf.conferida = \"S\" ";
    // Only purchases with a stored XML image are listed.
    sql += "  and (coalesce(nfe_cab_xml.imagem_nfe,\"\") <> \"\") ";
    Enche(sql);
}

void TPesquisaDocumentos::InserePropria(const TFiltrosPesquisa& f, const std::string& modelo) {
    std::string sql = kReplaceInto;
    sql += " select distinct   nf.chave,   nf.modelo,   nf.nota_fiscal_id,   nf.num_nota as numnota,   "
           "nf.data_emissao as dtemissao,   nf.data_saida_entrada,   nf.entrada_saida,   nf.razao_dest,   "
           "xml_env.xml as xml_autorizado,   xml_canc.xml_canc as xml_cancelado,   nf.cancelada,   "
           "_latin1\"Pr\xF3pria\" "
           "as tipo_emissao";
    sql += " from   nota_fiscal nf";
    sql += " left join   xml_nfe xml_env on(xml_env.filial_id = nf.filial_id                      and "
           "xml_env.nota_fiscal_id = nf.nota_fiscal_id                      and xml_env.apagado = \"N\")";
    sql +=
        " left join   xml_nfe_canc xml_canc on(xml_canc.filial_id = nf.filial_id                            "
        "and xml_canc.nota_fiscal_id = nf.nota_fiscal_id                            and xml_canc.apagado = "
        "\"N\")";
    sql += " where   nf.filial_id = " + std::to_string(f.filialId);
    sql += "  and ";
    sql += f.consDatasSaida == TConsDataSaida::Emissao ? "nf.data_emissao" : "nf.data_saida_entrada";
    sql += Periodo(f);
    sql += "  and nf.apagado = \"N\" ";
    sql += "  and nf.conferida = \"S\" ";
    // Only outgoing notes of the branch count as own documents.
    sql += "  and nf.entrada_saida = \"S\" ";
    // A note is listed when it has either its authorized XML or its cancellation XML.
    sql += "  and ((coalesce(xml_env.xml,\"\") <> \"\") or (coalesce(xml_canc.xml_canc,\"\") <> \"\")) ";
    // Only our own modelo texts ("55", "65") ever get here; anything else would be spliced SQL.
    if (modelo != "55" && modelo != "65" && !modelo.empty())
        throw std::invalid_argument("Modelo inválido: " + modelo);
    // An empty modelo adds no model condition at all.
    if (!modelo.empty())
        sql += "  and nf.modelo = \"" + modelo + "\" ";
    Enche(sql);
}

void TPesquisaDocumentos::InsereCFeSAT(const TFiltrosPesquisa& f) {
    std::string sql = kReplaceInto;
    sql += " select distinct   sat.chave_cfe as chave,   \"59\" as modelo,   sat.sat_cfe_id as "
           "nota_fiscal_id,   "
           "sat.num_cfe as numnota,   sat.dt_emissao as dtemissao,   sat.dt_emissao as data_saida_entrada,   "
           "\"S\" "
           "as entrada_saida,   sat.nome_dest as razao_dest,   xml_env.arquivo_cfe as xml_autorizado,   "
           "xml_canc.arquivo_cfe_canc as xml_cancelado,   sat.cancelado as cancelada,   "
           "_latin1\"Pr\xF3pria\" as "
           "tipo_emissao";
    sql += " from   sat_cfe sat";
    sql += " left join   sat_cfe_xml xml_env on(xml_env.sat_cfe_id = sat.sat_cfe_id                          "
           "and "
           "xml_env.apagado = \"N\")";
    sql += " left join   sat_cfe_canc sat_canc on (sat_canc.sat_cfe_id = sat.sat_cfe_id                      "
           "       "
           "and sat_canc.apagado = \"N\")";
    sql += " left join   sat_cfe_canc_xml xml_canc on(xml_canc.sat_cfe_canc_id = sat_canc.sat_cfe_canc_id    "
           "     "
           "                       and xml_canc.apagado = \"N\")";
    sql += " where   sat.filial_id = " + std::to_string(f.filialId);
    sql += "  and ";
    // CF-e are always dated by dt_emissao, whatever the date-basis filters say; the same date also
    // fills data_saida_entrada.
    sql += "sat.dt_emissao";
    sql += Periodo(f);
    sql += "  and sat.apagado = \"N\" ";
    sql +=
        "  and ((coalesce(xml_env.arquivo_cfe,\"\") <> \"\") or (coalesce(xml_canc.arquivo_cfe_canc,\"\") <> "
        "\"\"))";
    Enche(sql);
}

void TPesquisaDocumentos::Enche(const std::string& sql) {
    // The mode guard lives only for this call, so the session's own mode is back as soon as the
    // fill and its counts are done.
    ModoListagem modo(FConexao);
    auto contagem = [&] { return FConexao.Scalar("select count(*) from tmp_trondel").AsInt64(); };
    const int64_t antes = contagem();
    // "replace" counts a row that took the place of another twice (deleted and inserted).
    const int64_t afetadas = FConexao.Execute(sql);
    // Warnings are read right after the fill and before the second count, since a new statement
    // replaces the session's warning list.
    auto avisos = FConexao.Query("show warnings");
    for (; !avisos->Eof(); avisos->Next()) {
        const int64_t codigo = avisos->Field(1).AsInt64();
        // Only these two warning codes, when they name the chave column, count as cut keys;
        // warnings about other columns are ignored.
        if ((codigo == 1265 || codigo == 1406) &&
            avisos->Field(2).AsString().find("'chave'") != std::string::npos)
            ++FPerdas.cortadas;
    }
    const int64_t novas = contagem() - antes;
    // Each row that replaced another counts twice in afetadas and not at all in novas. For
    // example, 10 rows of which 3 replace others give afetadas 13 and novas 7, so 3 are counted as
    // merged.
    FPerdas.unidas += static_cast<int>((afetadas - novas) / 2);
}

std::vector<TLinhaListagem> TPesquisaDocumentos::AbreListagem() {
    std::vector<TLinhaListagem> linhas;
    // Empty before the first successful search, or after a search that failed.
    if (!FTemListagem)
        return linhas;
    // Display columns only; the XML bodies stay on the server.
    auto cursor = FConexao.Stream(
        "select chave, modelo, nota_fiscal_id, numnota, dtemissao, data_saida_entrada, dest_razao, "
        "entrada_saida, "
        "marcado, cancelada, tipo_emissao, coalesce(xml_autorizado, \"\") <> \"\" as tem_aut, "
        "coalesce(xml_cancelado, \"\") <> \"\" as tem_canc from tmp_trondel order by " +
        FOrdem);
    for (; !cursor->Eof(); cursor->Next()) {
        TLinhaListagem l;
        l.chave = cursor->Field(0).AsString();
        l.modelo = cursor->Field(1).AsString();
        l.notaFiscalId = cursor->Field(2).AsInt64();
        l.numnota = cursor->Field(3).AsInt64();
        l.dtemissao = cursor->Field(4).AsDateTime();
        l.dataSaidaEntrada = cursor->Field(5).AsDateTime();
        l.destRazao = cursor->Field(6).AsString();
        l.entradaSaida = cursor->Field(7).AsString();
        l.marcado = cursor->Field(8).AsString();
        l.cancelada = cursor->Field(9).AsString();
        l.tipoEmissao = cursor->Field(10).AsString();
        l.temXmlAutorizado = cursor->Field(11).AsInt64() != 0;
        l.temXmlCancelado = cursor->Field(12).AsInt64() != 0;
        linhas.push_back(std::move(l));
    }
    return linhas;
}

void TPesquisaDocumentos::DefineOrdem(const std::string& ordem) {
    std::string coluna = ordem;
    const std::string desc = " desc";
    // A trailing " desc" is removed only for the check; FOrdem keeps it.
    if (coluna.size() > desc.size() && coluna.compare(coluna.size() - desc.size(), desc.size(), desc) == 0)
        coluna.resize(coluna.size() - desc.size());
    bool conhecida = false;
    for (const auto& c : ColunasListagem())
        conhecida = conhecida || c == coluna;
    if (!conhecida)
        throw std::invalid_argument("Coluna de ordenação inválida: " + ordem);
    FOrdem = ordem;
}

void TPesquisaDocumentos::OrdenaPorColuna(const std::string& coluna) {
    // Clicking the current column flips it: "numnota" becomes "numnota desc", and since that no
    // longer equals "numnota", the next click goes back to ascending.
    DefineOrdem(FOrdem != coluna ? coluna : FOrdem + " desc");
}

int TPesquisaDocumentos::DefineMarca(const std::string& chave, bool marcado) {
    // The key goes as a parameter; a key that is not in the table changes nothing, and the count
    // is simply taken again.
    FConexao.Execute("update tmp_trondel set marcado = ? where chave = ?",
                     {Variant(marcado ? "S" : "N"), Variant(chave)});
    return ContaMarcados();
}

int TPesquisaDocumentos::MarcaTodos(bool marcado) {
    FConexao.Execute("update tmp_trondel set marcado = ?", {Variant(marcado ? "S" : "N")});
    return ContaMarcados();
}

int TPesquisaDocumentos::ContaMarcados() {
    FQtdeMarcados =
        FConexao.Scalar("select count(*) from tmp_trondel where binary marcado = \"S\"").AsInteger();
    return FQtdeMarcados;
}

} // namespace trondel
