#pragma once

// The export's recovery of missing cancellations through the real export job, the real database and
// the stand-in tax authority over HTTPS.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../cancelamento/ApoioCancelamento.h"
#include "../cancelamento/ApoioServicos.h"
#include "../export/ApoioExportacao.h"
#include "ServidorSefaz.h"
#include "db/ModulosAdicionais.h"
#include "export/PesquisaDocumentos.h"
#include "export/RecuperaCancelamentoSefaz.h"
#include "sefaz/NFeUtilHelper.h"

namespace trondel::test {

inline const std::string kServico = "NFeConsultaProtocolo4";
// The keys of the two real replies: an NF-e (number 139) and an NFC-e (number 598).
inline const std::string kChaveNFe = "31220807400075000109550090000001391343361946";
inline const std::string kChaveNFCe = "31220907400075000109650000000005981136581160";

inline std::string Envelope(const std::string& corpo) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" +
           corpo + "</soap:Body></soap:Envelope>";
}
// A retConsSitNFe document as the authority's SOAP answer.
inline std::string EnvelopeConsulta(std::string documento) {
    documento.erase(documento.find_last_not_of("\r\n") + 1);
    return Envelope("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">" +
                    documento + "</nfeResultMsg>");
}
inline std::string EventoDe(const std::string& resposta, const std::string& chave) {
    std::string xml, nProt, dh, motivo;
    EXPECT_TRUE(TNFeUtilHelper::ExtrairEventoCancelamento(resposta, chave, 2, xml, nProt, dh, motivo))
        << motivo;
    return xml;
}
// Branch 12, the installation's, in SP, with a valid certificate of the stand-in's CA; SP's query of
// both models points at the stand-in. Cancelled own documents lack their cancellation XML.
class Recuperacao : public SefazDbTest {
protected:
    ServidorSefaz servidor;
    PastaTemporaria destino;
    FrenteGravada frente;

    void SetUp() override {
        SefazDbTest::SetUp();
        IniciarModuloVolmera();
        Configura();
        CertificadoNoBanco(Base64DeArquivo(CertificadoCliente(365)), kSenhaCertificado);
        frente.respostas = {destino.Caminho() + "x.zip"};
    }

    // [sefaz] with the stand-in's addresses, trusting `ca`; a short wait; drives under the test folder.
    void Configura(const std::string& ca = ArquivoPki("ca.pem"), const std::string& sefaz = "") {
        std::string tabela;
        for (const char* linha : {"SP\t55\t1\t", "SP\t55\t2\t", "SP\t65\t1\t", "SP\t65\t2\t"})
            tabela.append(linha).append(kServico + "\t" + servidor.Url(kServico) + "\n");
        const std::string enderecos = Gravar(folder.string(), "enderecos.tsv", tabela);
        EscreverIni("[sefaz]\r\ncadeia_ca=" + ca + "\r\nenderecos=" + enderecos + "\r\n" + sefaz +
                    "[trondel]\r\nespera_cancelamento_ms=5\r\n[paths]\r\nraiz_drives=" + folder.string() +
                    "\r\n");
    }

    // An own cancelled document of branch 12 with its authorised XML only; in homologation, as the
    // authority's real replies are.
    void Documento(int id, const std::string& modelo, const std::string& chave, int numero,
                   const std::string& data = "2024-03-05", int ambiente = 2) {
        Sql("INSERT INTO nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
            "tipo_nota, "
            "status_nfe, modelo, ambiente_nfe, conferida, entrada_saida, cancelada, chave, num_nota, "
            "razao_dest) VALUES (" +
            std::to_string(id) + ", 12, '" + data + "', '" + data + "', '" + (modelo == "65" ? "F" : "V") +
            "', 'P', '" + modelo + "', " + std::to_string(ambiente) + ", 'S', 'S', 'S', '" + chave + "', " +
            std::to_string(numero) +
            ", 'Cliente');"
            "INSERT INTO xml_nfe (filial_id, nota_fiscal_id, xml) VALUES (12, " +
            std::to_string(id) + ", '<nfeProc>" + std::to_string(id) + "</nfeProc>')");
    }
    // The NFC-e paid in cash (in a daily total of 200.00) and by card (no total yet).
    void PagamentosNFCe(int id) {
        Sql("INSERT INTO tipospgto_nfe (tipospgto_nfe_id, cod_meio_pgto, descricao) VALUES (1, '01', "
            "'DINHEIRO'), (3, '03', 'CARTAO CREDITO');"
            "INSERT INTO nota_fiscal_pgtos (nota_fiscal_pgtos_id, filial_id, nota_fiscal_id, "
            "tipospgto_nfe_id, "
            "valor, valor_pago, compoe_total_diario) VALUES (1, 12, " +
            std::to_string(id) + ", 1, 150, 150, 'S'), (2, 12, " + std::to_string(id) +
            ", 3, 150, 150, 'S');"
            "INSERT INTO total_diario_pagamento (total_diario_pagamento_id, filial_id, data_mov, "
            "meio_pagamento, tipo_documento, valor_total) VALUES (25, 12, '2024-03-05', 'DINHEIRO', 3, 200);"
            "INSERT INTO esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov, "
            "meio_pagamento, tipo_documento, valor_total) VALUES (12, 25, '2024-03-05', 'DINHEIRO', 3, 200)");
    }

    // The export of March 2024 (own documents of the given types) with the tax authority's recovery
    // built as the front ends build it.
    TSaidaExportacao Exporta(bool nfe = true, bool nfce = true, bool semConsulta = false) {
        TPesquisaDocumentos pesquisa(dmGerente().BancodeDados());
        TFiltrosPesquisa f;
        f.filialId = 12;
        f.dataInicio = "01/03/2024";
        f.dataFim = "31/03/2024";
        f.tipoNFe = nfe;
        f.tipoNFCe = nfce;
        f.tipoSAT = false;
        pesquisa.Pesquisar(f);
        const IFilialNFCePtr filialNFCe = TFilialNFCeDao::GetFilialNFCe(12);
        auto recupera = std::make_shared<TRecuperaCancelamentoSefaz>(
            TServicosEmissaoDigitalFactory::CriarServicos(filialNFCe), filialNFCe);
        TExportacaoXml::Opcoes o;
        o.pastaPrograma = folder.string();
        o.dataInicio = TDateTime::EncodeDate(2024, 3, 1);
        o.dataFim = TDateTime::EncodeDate(2024, 3, 31);
        o.semConsulta = semConsulta;
        return TExportacaoXml(pesquisa, frente, recupera).GeraZip(false, o);
    }
    std::string Zip() const { return destino.Caminho() + "XMLs_11222333000181_01032024_31032024.zip"; }
    std::string Linha(const std::string& sql) { return Texto(sql); }
    std::string Totais() {
        std::string texto;
        auto linhas = db.Admin().Query(
            "SELECT meio_pagamento, valor_total FROM total_diario_pagamento ORDER BY meio_pagamento");
        for (; !linhas->Eof(); linhas->Next())
            texto += linhas->Field(0).AsString() + "=" + linhas->Field(1).AsCurrency().ToString() + ";";
        return texto;
    }
};

} // namespace trondel::test
