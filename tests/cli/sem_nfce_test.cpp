// trondel-cli exportar on a back office whose installation branch issues no NFC-e: the NF-e lookups go on,
// and only an NFC-e that needs a lookup is told to have gone without it.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../cancelamento/ApoioCancelamento.h"
#include "../export/ApoioExportacao.h"
#include "../filial/CifraTeste.h"
#include "ServidorSefaz.h"
#include "TestDatabase.h"

namespace trondel::test {
namespace {

// The same service name and keys as the sefaz command tests; the NFC-e key is never given a reply
// here.
const std::string kConsulta = "NFeConsultaProtocolo4";
const std::string kChaveNFe = "31220807400075000109550090000001391343361946";
const std::string kChaveNFCe = "31220907400075000109650000000005981136581160";

// Exit status and the full stdout and stderr of one export run.
struct Execucao {
    int codigo;
    std::string out, err;
};

// Branch 2 in SP with its NF-e settings and certificate but no filial_config_nfce row; a cancelled NF-e
// and a cancelled NFC-e without their cancellation XML.
class SemNFCe : public ::testing::Test {
protected:
    // NF-e settings for branch 2 at version 4.00 with certificate-expiry warning days 0. No
    // filial_config_nfce row is inserted, and the export must cope without it.
    void SetUp() override {
        std::string sql =
            "INSERT INTO filial (filial_id, nome, uf, cgc) VALUES (2, 'Centro', 'SP', '11.222.333/0001-81');"
            "INSERT INTO filial_config_nfe (filial_id, ambiente_nfe, versao_nfe, qtd_dias_aviso_venc_certif)"
            " VALUES (2, 2, '4.00', 0);"
            "INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce) VALUES ('SP', 'SP', 'SP');"
            "INSERT INTO filial_cert (filial_id, cert_base64, cert_pw) VALUES (2, '" +
            Base64DeArquivo(CertificadoCliente(365)) + "', '" + Cifrar(kSenhaCertificado, "chave-cli", 5) +
            "');";
        // Note 1 is model 55 number 139 with tipo_nota 'V'; note 2 is model 65 number 598 with
        // 'F'. Both are cancelled, in environment 2, and have a minimal '<nfeProc/>' but no row in
        // xml_nfe_canc. Recovering the cancellation therefore needs a lookup.
        for (const auto& [id, modelo, chave, numero] :
             {std::tuple{1, "55", kChaveNFe, 139}, std::tuple{2, "65", kChaveNFCe, 598}})
            sql += "INSERT INTO nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
                   "tipo_nota, status_nfe, modelo, ambiente_nfe, conferida, entrada_saida, cancelada, chave, "
                   "num_nota, razao_dest) VALUES (" +
                   std::to_string(id) + ", 2, '2024-03-05', '2024-03-05', '" +
                   (std::string(modelo) == "65" ? "F" : "V") + "', 'P', '" + modelo +
                   "', 2, 'S', 'S', 'S', '" + chave + "', " + std::to_string(numero) +
                   ", 'Cliente');"
                   "INSERT INTO xml_nfe (filial_id, nota_fiscal_id, xml) VALUES (2, " +
                   std::to_string(id) + ", '<nfeProc/>');";
        db.Admin().ExecuteScript(sql);
        db.WriteConnectionConf(programa.Caminho());
        // Only the lookup service, only the third-column value 2, for both models.
        GravaArquivo(programa.Caminho() + "enderecos.tsv",
                     "SP\t55\t2\t" + kConsulta + "\t" + servidor.Url(kConsulta) + "\nSP\t65\t2\t" +
                         kConsulta + "\t" + servidor.Url(kConsulta) + "\n");
        // Besides the settings the sefaz tests use, this adds [trondel] espera_cancelamento_ms and
        // the [nfe] print path inside the program folder.
        GravaArquivo(programa.Caminho() + "sistema_vek.ini",
                     "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[cifra]\r\nchave=chave-cli\r\n"
                     "[sefaz]\r\ncadeia_ca=" +
                         ArquivoPki("ca.pem") +
                         "\r\nenderecos=enderecos.tsv\r\n[trondel]\r\nespera_cancelamento_ms=5\r\n"
                         "[nfe]\r\ncaminhoImpressao=" +
                         programa.Caminho() + "impressao\r\n");
        // Drops trailing CR and LF before wrapping: a reply ending "...>\r\n" loses two
        // characters. If the text were only newlines, find_last_not_of would give npos, and npos +
        // 1 wraps to 0, emptying it.
        std::string resposta = RespostaSefaz("retConsSitNFe-cancelada-1.xml");
        resposta.erase(resposta.find_last_not_of("\r\n") + 1);
        // A reply is registered only for the NF-e key; the test later checks that the NFC-e key
        // was never asked.
        servidor.Resposta(kChaveNFe, kConsulta,
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
                          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
                              kConsulta + "\">" + resposta + "</nfeResultMsg></soap:Body></soap:Envelope>");
    }
    // Every export covers March 2024, own issuance only, branch 2 unless another is given; filtros
    // is pasted unquoted before --destino.
    Execucao Exporta(const std::string& filtros, const std::string& filial = "2") {
        const std::string out = saida.Caminho() + "out", err = saida.Caminho() + "err";
        const std::string cmd =
            "'" + std::string(TRONDEL_CLI) + "' --dir '" + programa.Caminho() + "' exportar --filial " +
            filial + " --de 2024-03-01 --ate 2024-03-31 --emissao propria " + filtros + " --destino '" +
            destino.Caminho() + "' >'" + out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(cmd.c_str());
        return {WEXITSTATUS(status), LeArquivo(out), LeArquivo(err)};
    }
    // Archive name from the branch's CNPJ digits and the start and end dates of the period,
    // written into destino.
    std::string Zip() const { return destino.Caminho() + "XMLs_11222333000181_01032024_31032024.zip"; }

    TestDatabase db;
    PastaTemporaria programa, saida, destino;
    ServidorSefaz servidor;
};

TEST_F(SemNFCe, TheNFeIsRecoveredAndOnlyAnNFCeThatNeedsALookupIsLeftWithoutIt) {
    // Nothing listed needs the NFC-e service: a whole export, the NF-e recovered.
    const auto soNFe = Exporta("--tipos nfe");
    EXPECT_EQ(soNFe.codigo, 0) << soNFe.err;
    EXPECT_EQ(
        db.Admin().Query("SELECT count(*) FROM xml_nfe_canc WHERE nota_fiscal_id = 1")->Field(0).AsInt64(),
        1);
    EXPECT_EQ(LeZip(Zip()).count("Emissao Propria/NFe/Cancelados/" + kChaveNFe + ".xml"), 1u);

    // The NFC-e needs it: named, not queried, and the archive is still written.
    const auto ambas = Exporta("");
    // With every type, the export exits 4 and names the NFC-e by number, series and key on stderr.
    // No request is sent for that key, yet the archive is still written.
    EXPECT_EQ(ambas.codigo, 4) << ambas.err;
    EXPECT_NE(ambas.err.find("Nota 598, série 0, chave " + kChaveNFCe + ": não consultada na SEFAZ: "),
              std::string::npos)
        << ambas.err;
    EXPECT_NE(ambas.err.find("NFC-e"), std::string::npos) << ambas.err;
    EXPECT_EQ(servidor.UltimoPedido(kChaveNFCe, kConsulta), "");
    const auto entradas = LeZip(Zip());
    // The unconfirmed NFC-e is filed under Autorizados, while the NF-e stays under Cancelados.
    EXPECT_EQ(entradas.count("Emissao Propria/NFC-e/Autorizados/" + kChaveNFCe + ".xml"), 1u);
    EXPECT_EQ(entradas.count("Emissao Propria/NFe/Cancelados/" + kChaveNFe + ".xml"), 1u);
}

TEST_F(SemNFCe, ABranchOutsideTheListIsRefusedByName) {
    // Branch 7 exists but is marked apagado, and 99 does not exist. Both get exit 2 and the same
    // message naming the branch.
    db.Admin().Execute("INSERT INTO filial (filial_id, nome, apagado) VALUES (7, 'Fechada', 'S')");
    for (const std::string filial : {"7", "99"}) {
        const auto r = Exporta("", filial);
        EXPECT_EQ(r.codigo, 2) << r.err;
        EXPECT_EQ(r.err, "Filial não encontrada: " + filial + " (veja o comando filiais).\n");
    }
}

} // namespace
} // namespace trondel::test
