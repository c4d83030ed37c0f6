/*
 * Stores distributed fiscal documents per recipient CNPJ in two MySQL tables. trondel_dfe_nsu
 * holds, for each CNPJ, the highest NSUs reached, the last status and a wait-until time.
 * trondel_dfe_documento holds each document, keyed by recipient and NSU, with fields read from it
 * by LeDadosDfe. Reserva and Libera take and free a server named lock per CNPJ on the same
 * connection, and Grava and Bloqueia write. Notas, ResumosSemXml, XmlDaNota and Conhece read back
 * by access key.
 */
#include "dfe/ArmazemDfe.h"

#include <algorithm>
#include <map>

#include "sefaz/NFeUtilHelper.h"

namespace trondel {

namespace {

bool SoDigitos(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1234.56" as the schemas write a value; anything else is no value.
Variant Valor(const std::string& texto) {
    // Examples: "1234.56" and "7" pass. "12." fails (point with no decimals), as do "1234.567",
    // ".5" and "-3". The 13-digit limit fits DECIMAL(15,2).
    const auto ponto = texto.find('.');
    const std::string inteiro = texto.substr(0, ponto);
    const std::string decimais = ponto == std::string::npos ? "" : texto.substr(ponto + 1);
    const bool valido = !inteiro.empty() && inteiro.size() <= 13 && SoDigitos(inteiro) &&
                        decimais.size() <= 2 && SoDigitos(decimais) &&
                        (ponto == std::string::npos || !decimais.empty());
    return valido ? Variant(texto) : Variant();
}

// At most n bytes, not cutting a UTF-8 character.
std::string Corta(std::string s, std::size_t n) {
    // Example: "aç" (bytes 61 C3 A7) cut to 2 leaves 61 C3; the lead byte C3 is then dropped,
    // giving "a".
    if (s.size() <= n)
        return s;
    s.resize(n);
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
        s.pop_back();
    if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0)
        s.pop_back();
    return s;
}

// The server's named locks are the server's, not the database's: the name carries both, within
// their 64 characters.
std::string NomeTrava() {
    // A SQL expression, not a name: the ? is bound to the CNPJ. The 12-character prefix plus a
    // 32-character MD5 gives 44 characters.
    return "CONCAT('trondel_dfe_', MD5(CONCAT(DATABASE(), '/', ?)))";
}

} // namespace

TArmazemDfe::TArmazemDfe(SqlConnection& conexao) : FConexao(conexao) {
    // Tables are created on every construction; IF NOT EXISTS makes repeats harmless, but the
    // connection needs CREATE rights.
    CriaTabelas(conexao);
}

void TArmazemDfe::CriaTabelas(SqlConnection& conexao) {
    // InnoDB: the documents of a reply and the NSU they reach are written in one transaction. Names
    // and XML are kept as the bytes received (UTF-8), whatever the connection's character set.
    conexao.Execute("CREATE TABLE IF NOT EXISTS trondel_dfe_nsu ("
                    " cnpj CHAR(14) NOT NULL,"
                    " ult_nsu BIGINT UNSIGNED NOT NULL DEFAULT 0,"
                    " max_nsu BIGINT UNSIGNED NOT NULL DEFAULT 0,"
                    " ultima_consulta DATETIME NULL,"
                    " ultimo_status INT NOT NULL DEFAULT 0,"
                    " bloqueado_ate DATETIME NULL,"
                    " PRIMARY KEY (cnpj)"
                    ") ENGINE=InnoDB DEFAULT CHARSET=latin1");
    conexao.Execute("CREATE TABLE IF NOT EXISTS trondel_dfe_documento ("
                    " cnpj_dest CHAR(14) NOT NULL,"
                    " nsu BIGINT UNSIGNED NOT NULL,"
                    " esquema VARCHAR(40) NOT NULL,"
                    " chave CHAR(44) NOT NULL DEFAULT '',"
                    " tipo_evento CHAR(6) NOT NULL DEFAULT '',"
                    " cnpj_emit VARCHAR(14) NOT NULL DEFAULT '',"
                    " nome_emit VARBINARY(255) NOT NULL DEFAULT '',"
                    " data_emissao DATETIME NULL,"
                    " valor DECIMAL(15,2) NULL,"
                    " situacao CHAR(1) NOT NULL DEFAULT '',"
                    " recebido_em DATETIME NOT NULL,"
                    " xml LONGBLOB NOT NULL,"
                    " PRIMARY KEY (cnpj_dest, nsu),"
                    " KEY ix_dfe_chave (cnpj_dest, chave)"
                    ") ENGINE=InnoDB DEFAULT CHARSET=latin1");
}

bool TArmazemDfe::JaConsultado(SqlConnection& conexao, const std::string& cnpj) {
    // Every reply and every wait leaves the CNPJ's row.
    const bool tabelas =
        conexao
            .Scalar("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                    "DATABASE() AND table_name IN ('trondel_dfe_nsu', 'trondel_dfe_documento')")
            .AsInt64() == 2;
    return tabelas &&
           !conexao.Scalar("SELECT 1 FROM trondel_dfe_nsu WHERE cnpj = ?", {Variant(cnpj)}).IsNull();
}

TArmazemDfe::TEstado TArmazemDfe::Estado(const std::string& cnpj) {
    TEstado e;
    auto r = FConexao.Query("SELECT ult_nsu, max_nsu, ultimo_status, bloqueado_ate, "
                            "COALESCE(bloqueado_ate > NOW(), 0) FROM trondel_dfe_nsu WHERE cnpj = ?",
                            {Variant(cnpj)});
    r->First();
    // No row gives a default-built TEstado.
    if (r->Eof())
        return e;
    e.UltNsu = static_cast<uint64_t>(r->Field(0).AsInt64());
    e.MaxNsu = static_cast<uint64_t>(r->Field(1).AsInt64());
    e.UltimoStatus = r->Field(2).AsInteger();
    if (!r->Field(3).IsNull())
        e.BloqueadoAte = r->Field(3).AsDateTime();
    // COALESCE turns a null bloqueado_ate into 0, so no wait stored means not blocked.
    e.Bloqueado = r->Field(4).AsInt64() != 0;
    return e;
}

bool TArmazemDfe::Reserva(const std::string& cnpj) {
    // Timeout 0 makes this answer at once: true only when this session got the lock. Another
    // session holding it gives false.
    return FConexao.Scalar("SELECT GET_LOCK(" + NomeTrava() + ", 0)", {Variant(cnpj)}).AsInt64() == 1;
}

void TArmazemDfe::Libera(const std::string& cnpj) {
    // The lock belongs to the session, so this must run on the same connection as Reserva.
    FConexao.Scalar("SELECT RELEASE_LOCK(" + NomeTrava() + ")", {Variant(cnpj)});
}

int TArmazemDfe::Grava(const std::string& cnpj, const std::vector<TDocumentoDfe>& documentos, uint64_t ultNsu,
                       uint64_t maxNsu, int status) {
    int novos = 0;
    FConexao.Execute("START TRANSACTION");
    try {
        for (const auto& d : documentos) {
            const TDadosDfe dados = LeDadosDfe(d);
            const TDateTime emissao = TNFeUtilHelper::ConverterDataHora(dados.DataEmissao);
            const bool chaveValida = dados.Chave.size() == 44 && SoDigitos(dados.Chave);
            const bool cnpjValido = dados.CnpjEmitente.size() <= 14 && SoDigitos(dados.CnpjEmitente);
            // INSERT IGNORE reports 0 rows for an NSU already stored for the CNPJ, so novos counts
            // only new documents. Fields that fail their checks are stored empty or null.
            novos += static_cast<int>(FConexao.Execute(
                "INSERT IGNORE INTO trondel_dfe_documento (cnpj_dest, nsu, esquema, chave, tipo_evento, "
                "cnpj_emit, nome_emit, data_emissao, valor, situacao, recebido_em, xml) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NOW(), ?)",
                {Variant(cnpj), Variant(static_cast<int64_t>(d.Nsu)), Variant(Corta(d.Esquema, 40)),
                 Variant(chaveValida ? dados.Chave : std::string()),
                 Variant(dados.TipoEvento.size() == 6 && SoDigitos(dados.TipoEvento) ? dados.TipoEvento
                                                                                     : std::string()),
                 Variant(cnpjValido ? dados.CnpjEmitente : std::string()),
                 Variant(Corta(dados.NomeEmitente, 255)), emissao.Value() > 0 ? Variant(emissao) : Variant(),
                 Valor(dados.Valor), Variant(dados.Situacao ? std::string(1, dados.Situacao) : std::string()),
                 Variant(d.Xml)}));
        }
        // GREATEST: a run that got here later with an older reply never moves it back.
        if (ultNsu > 0 || maxNsu > 0)
            FConexao.Execute(
                "INSERT INTO trondel_dfe_nsu (cnpj, ult_nsu, max_nsu, ultima_consulta, ultimo_status) "
                "VALUES (?, ?, ?, NOW(), ?) ON DUPLICATE KEY UPDATE "
                "ult_nsu = GREATEST(ult_nsu, VALUES(ult_nsu)), "
                "max_nsu = GREATEST(max_nsu, VALUES(max_nsu)), "
                "ultima_consulta = NOW(), ultimo_status = VALUES(ultimo_status)",
                {Variant(cnpj), Variant(static_cast<int64_t>(ultNsu)), Variant(static_cast<int64_t>(maxNsu)),
                 Variant(status)});
        FConexao.Execute("COMMIT");
    } catch (...) {
        try {
            // Errors from the rollback are swallowed so that the original exception is the one
            // rethrown.
            FConexao.Execute("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    return novos;
}

void TArmazemDfe::Bloqueia(const std::string& cnpj, int status, int minutos) {
    // On an existing row, only the time, the status and the wait change; the NSUs are left as they
    // were.
    FConexao.Execute("INSERT INTO trondel_dfe_nsu (cnpj, ultima_consulta, ultimo_status, bloqueado_ate) "
                     "VALUES (?, NOW(), ?, NOW() + INTERVAL ? MINUTE) ON DUPLICATE KEY UPDATE "
                     "ultima_consulta = NOW(), ultimo_status = VALUES(ultimo_status), "
                     "bloqueado_ate = VALUES(bloqueado_ate)",
                     {Variant(cnpj), Variant(status), Variant(minutos)});
}

std::vector<TArmazemDfe::TNota> TArmazemDfe::Notas(const std::string& cnpj, int filialId, const TDateTime& de,
                                                   const TDateTime& ate) {
    // Truncating the day number widens the range to whole days. For example, de 45000.75 and ate
    // 45010.3 become [45000, 45011), so all of ate's day is included.
    const TDateTime inicio(static_cast<double>(static_cast<int64_t>(de.Value())));
    const TDateTime fim(static_cast<double>(static_cast<int64_t>(ate.Value()) + 1));
    // Keys come from summaries or full documents emitted in the range, but every row with those
    // keys is read, events included. Ordering by chave puts each key's rows together, so the loop
    // can group them.
    auto r = FConexao.Query(
        "SELECT d.chave, d.esquema, d.cnpj_emit, d.nome_emit, d.data_emissao, CAST(d.valor AS CHAR), "
        "d.situacao, "
        " EXISTS (SELECT 1 FROM nfe_cab c WHERE c.chave_nfe = d.chave AND c.fillogica_id = ? "
        "         AND c.apagado = 'N') "
        "FROM trondel_dfe_documento d "
        "WHERE d.cnpj_dest = ? AND d.chave IN (SELECT n.chave FROM trondel_dfe_documento n "
        "  WHERE n.cnpj_dest = ? AND n.chave <> '' AND n.data_emissao >= ? AND n.data_emissao < ? "
        "  AND (n.esquema LIKE 'resNFe%' OR n.esquema LIKE 'procNFe%')) "
        "ORDER BY d.chave, d.nsu",
        {Variant(filialId), Variant(cnpj), Variant(cnpj), Variant(inicio), Variant(fim)});
    std::vector<TNota> notas;
    for (r->First(); !r->Eof(); r->Next()) {
        const std::string chave = r->Field(0).AsString();
        if (notas.empty() || notas.back().Chave != chave) {
            notas.push_back({});
            notas.back().Chave = chave;
        }
        TNota& n = notas.back();
        const TTipoDfe tipo = TipoDfe(r->Field(1).AsString());
        const std::string situacao = r->Field(6).AsString();
        n.Registrada = r->Field(7).AsInt64() != 0;
        if (tipo == TTipoDfe::ResumoNFe || tipo == TTipoDfe::NFe) {
            // The whole document's data over the summary's; the later of each kind over the earlier.
            if (tipo == TTipoDfe::NFe || !n.TemXml) {
                n.CnpjEmitente = r->Field(2).AsString();
                n.NomeEmitente = r->Field(3).AsString();
                if (!r->Field(4).IsNull())
                    n.DataEmissao = r->Field(4).AsDateTime();
                n.Valor = r->Field(5).IsNull() ? std::string() : r->Field(5).AsString();
            }
            n.TemXml = n.TemXml || tipo == TTipoDfe::NFe;
            // A 'C' is sticky: once cancelled, a later 'D' or blank does not replace it.
            if (n.Situacao != 'C' && (situacao == "D" || situacao == "C"))
                n.Situacao = situacao[0];
        } else if (situacao == "C") {
            n.Situacao = 'C';
        }
    }
    // Stable sort by emission date, then key; notes without a date have Value 0 and come first.
    std::stable_sort(notas.begin(), notas.end(), [](const TNota& a, const TNota& b) {
        return a.DataEmissao.Value() != b.DataEmissao.Value() ? a.DataEmissao.Value() < b.DataEmissao.Value()
                                                              : a.Chave < b.Chave;
    });
    return notas;
}

std::vector<std::string> TArmazemDfe::ResumosSemXml(const std::string& cnpj) {
    // Keys that have a summary but no full document; GROUP BY drops repeated summaries, and
    // MIN(nsu) lists the oldest first.
    auto r = FConexao.Query("SELECT chave FROM trondel_dfe_documento d WHERE d.cnpj_dest = ? AND "
                            "d.esquema LIKE 'resNFe%' AND d.chave <> '' AND NOT EXISTS (SELECT 1 FROM "
                            "trondel_dfe_documento p WHERE p.cnpj_dest = d.cnpj_dest AND p.chave = d.chave "
                            "AND p.esquema LIKE 'procNFe%') GROUP BY chave ORDER BY MIN(nsu)",
                            {Variant(cnpj)});
    std::vector<std::string> chaves;
    for (r->First(); !r->Eof(); r->Next())
        chaves.push_back(r->Field(0).AsString());
    return chaves;
}

std::string TArmazemDfe::XmlDaNota(const std::string& cnpj, const std::string& chave) {
    // When several full documents share a key, the one with the highest NSU wins; none gives an
    // empty string.
    const Variant xml = FConexao.Scalar("SELECT xml FROM trondel_dfe_documento WHERE cnpj_dest = ? AND "
                                        "chave = ? AND esquema LIKE 'procNFe%' ORDER BY nsu DESC LIMIT 1",
                                        {Variant(cnpj), Variant(chave)});
    return xml.IsNull() ? std::string() : xml.AsString();
}

bool TArmazemDfe::Conhece(const std::string& cnpj, const std::string& chave) {
    // Any document kind counts, events included.
    return !FConexao
                .Scalar("SELECT 1 FROM trondel_dfe_documento WHERE cnpj_dest = ? AND chave = ? LIMIT 1",
                        {Variant(cnpj), Variant(chave)})
                .IsNull();
}

} // namespace trondel
