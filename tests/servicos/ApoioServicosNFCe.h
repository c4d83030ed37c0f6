#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../cancelamento/ApoioCancelamento.h"
#include "../cancelamento/ApoioServicos.h"
#include "ServidorSefaz.h"
#include "fiscal/FilialNFCe.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/ServicosNFCe.h"
#include "sefaz/ServicosNFCeFlexDocs.h"
#include "sefaz/esquemas/ValidacaoXml.h"

namespace trondel::test {

inline constexpr const char* kAutorizacao = "NFeAutorizacao4";
inline constexpr const char* kEvento = "NFeRecepcaoEvento4";
inline constexpr const char* kInutilizacao = "NFeInutilizacao4";
inline constexpr const char* kConsulta = "NFeConsultaProtocolo4";
inline constexpr const char* kStatusServico = "NFeStatusServico4";
inline constexpr const char* kNs = "http://www.portalfiscal.inf.br/nfe";
// The key the unsigned fixture carries.
inline const std::string kChaveFixture = "35261211222333000181650010000001231123456783";

inline std::string Fixture(const std::string& caminho) {
    return LerArquivoBinario(std::string(TRONDEL_TEST_DATA) + "/" + caminho);
}

// The authority's SOAP 1.2 answer of a service around a reply document.
inline std::string EnvelopeServico(const std::string& servico, const std::string& documento) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           servico + "\">" + documento + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The installation's branch 12 (SP, homologation) with the stand-in's test certificate, and the
// stand-in answering every service of SP for both models and environments.
class ServicosNFCeTest : public SefazDbTest {
protected:
    ServidorSefaz servidor;
    std::string enderecos;

    void SetUp() override {
        SefazDbTest::SetUp();
        std::string tabela;
        for (const char* servico : {kAutorizacao, kEvento, kInutilizacao, kConsulta, kStatusServico})
            for (const char* modelo : {"55", "65"})
                for (const char* ambiente : {"1", "2"})
                    tabela += std::string("SP\t") + modelo + "\t" + ambiente + "\t" + servico + "\t" +
                              servidor.Url(servico) + "\n";
        enderecos = Gravar(folder.string(), "enderecos.tsv", tabela);
        Ini();
        CertificadoNoBanco(Base64DeArquivo(CertificadoCliente(365)), kSenhaCertificado);
    }
    // sistema_vek.ini: the stand-in's addresses and CA, more [sefaz] lines, then other sections. No
    // time server is asked (the date of the technical note 2015.002 is compared with today's).
    void Ini(const std::string& sefaz = "", const std::string& mais = "") {
        EscreverIni("[sefaz]\r\ncadeia_ca=" + ArquivoPki("ca.pem") + "\r\nenderecos=" + enderecos + "\r\n" +
                    sefaz + "[ntp]\r\nservidor=127.0.0.1\r\nporta=9\r\ntimeout=50\r\ntentativas=1\r\n" +
                    mais);
    }
    IServicosNFCePtr Servico() {
        return TServicosEmissaoDigitalFactory::CriarServicos(TFilialNFCeDao::GetFilialNFCe(12))
            ->GetServicosNFCe();
    }
    // The unsigned NFC-e fixture (series 1, number 123) under another key of the same series and number.
    static std::string NFCe(const std::string& chave = kChaveFixture) {
        std::string xml = Fixture("emissao/nfce-4.00.xml");
        xml = Trocar(xml, "NFe" + kChaveFixture, "NFe" + chave);
        xml = Trocar(xml, "<cNF>12345678</cNF>", "<cNF>" + chave.substr(35, 8) + "</cNF>");
        return Trocar(xml, "<cDV>3</cDV>", "<cDV>" + chave.substr(43) + "</cDV>");
    }
    std::string Assinada(const IServicosNFCePtr& servico, const std::string& chave = kChaveFixture) {
        const auto r = servico->AssinarXml(NFCe(chave));
        EXPECT_EQ(r->GetTipoRetorno(), treSucesso) << r->GetMensagem();
        return r->GetRetorno();
    }
    // Whether the signature of the element verifies with the certificate it carries, of the test CA.
    bool AssinaturaConfere(const std::string& documento, const std::string& elemento) {
        const std::string arquivo = Gravar(folder.string(), "verificar.xml", documento);
        return Executar("xmlsec1 --verify --id-attr:Id " + elemento + " --trusted-pem '" +
                        ArquivoPki("ca.pem") + "' '" + arquivo + "'")
                   .status == 0;
    }
};

// A cancellation request of the key, as a caller writes it (unsigned: the component signs its own).
inline std::string PedidoCancelamento(const std::string& chave, const std::string& nProt, int ambiente = 2) {
    return std::string("<envEvento xmlns=\"") + kNs +
           "\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\"><infEvento Id=\"ID110111" + chave +
           "01\"><cOrgao>35</cOrgao><tpAmb>" + std::to_string(ambiente) + "</tpAmb><CNPJ>" +
           chave.substr(6, 14) + "</CNPJ><chNFe>" + chave +
           "</chNFe><dhEvento>2026-12-13T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
           "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>"
           "Cancelamento</descEvento><nProt>" +
           nProt +
           "</nProt><xJust>Venda desfeita a pedido do cliente</xJust></detEvento></infEvento></evento>"
           "</envEvento>";
}

// An inutilisation request of SP, 2026, the branch's CNPJ, model 65, series 1.
inline std::string PedidoInutilizacao(int inicial, int final) {
    return std::string("<inutNFe xmlns=\"") + kNs +
           "\" versao=\"4.00\"><infInut "
           "Id=\"ID\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26"
           "</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>" +
           std::to_string(inicial) + "</nNFIni><nNFFin>" + std::to_string(final) +
           "</nNFFin><xJust>Numeracao pulada por falha do sistema</xJust></infInut></inutNFe>";
}

} // namespace trondel::test
