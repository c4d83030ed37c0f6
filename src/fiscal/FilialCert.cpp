/*
 * Loads a branch's certificate row from filial_cert into an IFilialCert created by name through
 * TBaseDao::Criar, copying each column into its setter. DefineProperties publishes the same six
 * fields with both getters and setters.
 */
#include "fiscal/FilialCert.h"

#include "fiscal/BaseDao.h"
#include "fiscal/FilialMapeamento.h"

namespace trondel {

void TFilialCert::DefineProperties(TPropertyBuilder<TFilialCert>& p) {
    p.Integer("FilialId", &TFilialCert::GetFilialId, &TFilialCert::SetFilialId);
    p.String("CertBase64", &TFilialCert::GetCertBase64, &TFilialCert::SetCertBase64);
    p.String("CertPw", &TFilialCert::GetCertPw, &TFilialCert::SetCertPw);
    p.DateTime("CertValidade", &TFilialCert::GetCertValidade, &TFilialCert::SetCertValidade);
    p.String("CertNomeArquivo", &TFilialCert::GetCertNomeArquivo, &TFilialCert::SetCertNomeArquivo);
    p.DateTime("CertCadastro", &TFilialCert::GetCertCadastro, &TFilialCert::SetCertCadastro);
}

IFilialCertPtr TFilialCertDao::GetFilialCert(int FilialId) {
    // Built once, on the first call. Only rows with apagado exactly "N" count, and if several such
    // rows exist for the branch, Primeiro keeps the first one the query returns, in no stated
    // order.
    static const std::string sql = " SELECT    filial_id,    cert_base64,    cert_pw,    cert_validade,"
                                   "    cert_nome_arquivo,    cert_cadastro  FROM    filial_cert  WHERE"
                                   "    apagado = \"N\"  AND filial_id = :p1";
    return TBaseDao::Primeiro<IFilialCert>(sql, Parametro(FilialId), [](const SqlRowSource& row) {
        // Created by the registered name "FilialCert", so the concrete class comes from that
        // registration.
        auto cert = TBaseDao::Criar<IFilialCert>("FilialCert");
        cert->SetFilialId(row.FieldByName("filial_id").AsInteger());
        cert->SetCertBase64(row.FieldByName("cert_base64").AsString());
        cert->SetCertPw(row.FieldByName("cert_pw").AsString());
        cert->SetCertValidade(row.FieldByName("cert_validade").AsDateTime());
        cert->SetCertNomeArquivo(row.FieldByName("cert_nome_arquivo").AsString());
        cert->SetCertCadastro(row.FieldByName("cert_cadastro").AsDateTime());
        return cert;
    });
}

} // namespace trondel
