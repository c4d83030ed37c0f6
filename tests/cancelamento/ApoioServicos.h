#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../filial/CifraTeste.h"
#include "ApoioFiscal.h"
#include "sefaz/RegistroSefaz.h"

namespace trondel::test {

inline constexpr const char* kChaveCifra = "chave-de-teste";

// Branch 12 (the installation's) in SP with its NF-e and NFC-e configuration and its state's
// web-service row; no certificate row.
class SefazDbTest : public FiscalDbTest {
protected:
    void SetUp() override {
        FiscalDbTest::SetUp();
        RegistrarEntidadesSefaz();
        EscreverIni();
        Sql("INSERT INTO filial (filial_id, nome, uf, cgc) VALUES (12, 'Loja Centro', 'SP', "
            "'11.222.333/0001-81');"
            "INSERT INTO filial_config_nfe (filial_id, ambiente_nfe, versao_nfe, qtd_dias_aviso_venc_certif)"
            " VALUES (12, 2, '3.10', 30);"
            "INSERT INTO filial_config_nfce (filial_id, ident_ambiente, frase_seguranca)"
            " VALUES (12, 2, 'frase da loja');"
            "INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce, ws_contingencia_scan,"
            " ws_contingencia_svc, ws_inutilizacao_numero_nfe) VALUES ('SP', 'SP', 'SP', 'SCAN', 'SVC-AN', "
            "'SP')");
    }
    // sistema_vek.ini naming branch 12 and the cipher key, with more lines after them.
    void EscreverIni(const std::string& mais = "") {
        std::string ini = "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n[cifra]\r\nchave=";
        WriteIni(ini.append(kChaveCifra).append("\r\n").append(mais));
    }
    // The branch's certificate row: a PKCS#12 in Base64 and its password enciphered with the key.
    void CertificadoNoBanco(const std::string& base64, const std::string& senha) {
        std::string sql = "REPLACE INTO filial_cert (filial_id, cert_base64, cert_pw) VALUES (12, '";
        Sql(sql.append(base64).append("', '").append(Cifrar(senha, kChaveCifra, 77)).append("')"));
    }
};

} // namespace trondel::test
