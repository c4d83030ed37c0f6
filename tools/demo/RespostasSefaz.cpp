/*
 * Reads the branch's own NF-e and NFC-e rows together with any live stored cancellation XML, and
 * writes a consultation reply file into a folder named after each key. The helpers take date-times
 * in "YYYY-MM-DD HH:MM:SS" form and build the authorisation protocol, a cancellation event and the
 * SOAP envelope. A cancelled row without a stored event gets a built event, and its key is
 * appended to a list file. The count of those rows is returned, and every file is truncated and
 * rewritten on each run.
 */
#include "RespostasSefaz.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace trondel::demo {

namespace {

// "2024-05-10 14:03:00" -> "2024-05-10T14:03:00-03:00" (Brasília time, as the authority writes it).
std::string DataHoraSefaz(const std::string& sql) {
    // A string shorter than 19 characters gets noon as its time; the first 10 characters must hold
    // the date.
    return sql.substr(0, 10) + "T" + (sql.size() >= 19 ? sql.substr(11, 8) : "12:00:00") + "-03:00";
}

// Minutes later, within the day (the demo's cancellations come minutes after the sale).
std::string MaisMinutos(const std::string& sql, int minutos) {
    // The input needs the full 19-character form, or substr and stoi throw. 14:55:00 plus 8 gives
    // m = 63, then 15:03:00. 23:58:30 plus 7 would reach 24:05, so it is held at 23:59:30; the
    // seconds are kept.
    int h = std::stoi(sql.substr(11, 2)), m = std::stoi(sql.substr(14, 2)) + minutos;
    h += m / 60;
    m %= 60;
    if (h > 23)
        h = 23, m = 59;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %02d:%02d:%s", sql.substr(0, 10).c_str(), h, m,
                  sql.substr(17, 2).c_str());
    return buf;
}

std::string ProtNFe(const std::string& chave, const std::string& tpAmb, const std::string& protocolo,
                    const std::string& autorizacao) {
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>" + tpAmb +
           "</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>" +
           DataHoraSefaz(autorizacao) + "</dhRecbto><nProt>" + protocolo +
           "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

// The cancellation the authority holds for a key the back office has no event XML for.
std::string ProcEventoCancelamento(const std::string& chave, const std::string& tpAmb,
                                   const std::string& protocolo, const std::string& cancelamento,
                                   const std::string& nProt) {
    // The state code and the CNPJ are cut from fixed positions of the key. The event Id ends in
    // 01, matching the nSeqEvento of 1 written in the event. The registration time is one minute
    // after the cancellation.
    const std::string cUF = chave.substr(0, 2), cnpj = chave.substr(6, 14);
    const std::string idEvento = "ID110111" + chave + "01";
    return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"" + idEvento +
           "\"><cOrgao>" + cUF + "</cOrgao><tpAmb>" + tpAmb + "</tpAmb><CNPJ>" + cnpj + "</CNPJ><chNFe>" +
           chave + "</chNFe><dhEvento>" + DataHoraSefaz(cancelamento) +
           "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
           "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" +
           protocolo +
           "</nProt><xJust>Venda cancelada a pedido do cliente</xJust></detEvento></infEvento></evento>"
           "<retEvento versao=\"1.00\"><infEvento Id=\"ID" +
           nProt + "\"><tpAmb>" + tpAmb + "</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>" + cUF +
           "</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
           chave +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
           "<nSeqEvento>1</nSeqEvento><dhRegEvento>" +
           DataHoraSefaz(MaisMinutos(cancelamento, 1)) + "</dhRegEvento><nProt>" + nProt +
           "</nProt></infEvento></retEvento></procEventoNFe>";
}

// retConsSitNFe in its SOAP envelope: 100 with the authorisation alone, 101 with the cancellation too.
std::string Resposta(const std::string& chave, const std::string& tpAmb, const std::string& protNFe,
                     const std::string& procEvento, const std::string& recebimento) {
    // Whether the reply reads 101 or 100 depends only on whether an event was passed.
    const bool cancelada = !procEvento.empty();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">"
           "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
           tpAmb + "</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>" +
           (cancelada ? "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo>"
                      : "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>") +
           "<cUF>" + chave.substr(0, 2) + "</cUF><dhRecbto>" + DataHoraSefaz(recebimento) +
           "</dhRecbto><chNFe>" + chave + "</chNFe>" + protNFe + procEvento +
           "</retConsSitNFe></nfeResultMsg></soap:Body></soap:Envelope>";
}

// A stored event as it goes inside the reply: without its XML declaration.
std::string SemDeclaracao(std::string xml) {
    // Drops the declaration and the whitespace after it. An unterminated declaration leaves the
    // text unchanged, and a declaration with nothing after it leaves an empty string.
    if (xml.rfind("<?xml", 0) == 0)
        if (const auto fim = xml.find("?>"); fim != std::string::npos)
            xml.erase(0, xml.find_first_not_of(" \r\n\t", fim + 2));
    return xml;
}

} // namespace

int GravaRespostasSefaz(SqlConnection& cx, int filialId, const std::string& pasta) {
    // The LEFT JOIN keeps cancelled rows without a live event, with '' in column 6. A missing
    // environment becomes 2. A missing exit time becomes noon, so MaisMinutos always gets 19
    // characters.
    auto linhas = cx.Query(
        "SELECT nf.chave, COALESCE(nf.ambiente_nfe, 2), COALESCE(nf.proto_nfe, ''), "
        "CONCAT(DATE(nf.data_emissao), ' ', COALESCE(TIME(nf.hora_saida), '12:00:00')), nf.num_nota, "
        "nf.cancelada, COALESCE(c.xml_canc, '') "
        "FROM nota_fiscal nf LEFT JOIN xml_nfe_canc c ON c.filial_id = nf.filial_id "
        "AND c.nota_fiscal_id = nf.nota_fiscal_id AND c.apagado = 'N' "
        "WHERE nf.filial_id = ? AND nf.entrada_saida = 'S' AND nf.apagado = 'N' "
        "AND nf.modelo IN ('55', '65') AND COALESCE(nf.chave, '') <> ''",
        {filialId});
    int canceladasSemXml = 0;
    std::filesystem::create_directories(pasta);
    // Truncated on each run, so the file is left empty when no cancelled row lacks its event.
    std::ofstream recuperaveis(std::filesystem::path(pasta) / "canceladas-sem-xml.txt", std::ios::trunc);
    for (; !linhas->Eof(); linhas->Next()) {
        const std::string chave = linhas->Field(0).AsString();
        // Only what is a key of 44 digits can be a folder of its own.
        if (chave.size() != 44 || chave.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Any environment other than "1" is written as homologation "2".
        const std::string tpAmb = linhas->Field(1).AsString() == "1" ? "1" : "2";
        const std::string emissao = linhas->Field(3).AsString();
        std::string protocolo = linhas->Field(2).AsString();
        // Built from the key's first four digits when no protocol is stored.
        if (protocolo.empty())
            protocolo = "1" + chave.substr(0, 2) + chave.substr(2, 2) + "0000000000";
        const bool cancelada = linhas->Field(5).AsString() == "S";
        const std::string guardado = linhas->Field(6).AsString();
        std::string procEvento, recebimento = emissao;
        // A stored event is reused as is; only the reply time moves 8 minutes after emission.
        if (cancelada && !guardado.empty()) {
            procEvento = SemDeclaracao(guardado);
            recebimento = MaisMinutos(emissao, 8);
        } else if (cancelada) {
            const std::string numero = std::to_string(linhas->Field(4).AsInt64());
            const std::string nProt = "1" + chave.substr(0, 2) + chave.substr(2, 2) +
                                      std::string(10 - std::min<size_t>(10, numero.size()), '0') + numero;
            procEvento = ProcEventoCancelamento(chave, tpAmb, protocolo, MaisMinutos(emissao, 7), nProt);
            recebimento = MaisMinutos(emissao, 8);
            recuperaveis << chave << "\n";
            ++canceladasSemXml;
        }
        const std::filesystem::path dir = std::filesystem::path(pasta) / chave;
        std::filesystem::create_directories(dir);
        std::ofstream arquivo(dir / "NFeConsultaProtocolo4.xml", std::ios::binary | std::ios::trunc);
        arquivo << Resposta(chave, tpAmb, ProtNFe(chave, tpAmb, protocolo, emissao), procEvento, recebimento);
        // A failed write throws, and the files already written stay on disk.
        if (!arquivo.flush())
            throw std::runtime_error("não foi possível gravar a resposta da SEFAZ em " + dir.string());
    }
    if (!recuperaveis.flush())
        throw std::runtime_error("não foi possível gravar a lista de canceladas em " + pasta);
    // Counts only the built events; cancellations with a stored event are not included.
    return canceladasSemXml;
}

} // namespace trondel::demo
