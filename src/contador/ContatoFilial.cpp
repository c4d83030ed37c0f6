/*
 * Reads one non-deleted branch row by id into a TContatoFilial, converting each text column from
 * CP1252 to UTF-8 and trimming it; only the stored mail password is kept byte for byte, to be
 * converted later by the sender.
 */
#include "contador/ContatoFilial.h"

#include <stdexcept>

#include "framework/TextHelpers.h"
#include "mysql/SqlDataSet.h"

namespace trondel {

TContatoFilial LeContatoFilial(SqlConnection& conexao, int filialId) {
    auto ds = conexao.Query("select nome, cgc, nome_cont, crc_cont, email_cont, email_nfe, host_email_nfe, "
                            "porta_email_nfe, senha_email_nfe, utiliza_ssl_tls from filial "
                            "where filial_id = ? and apagado <> \"S\"",
                            {Variant(filialId)});
    // No row means the id is absent or the branch is marked deleted; both raise the same error.
    if (ds->Eof())
        throw std::runtime_error("Filial " + std::to_string(filialId) + " não encontrada.");
    auto texto = [&](const char* campo) {
        const Variant& v = ds->FieldByName(campo).Value();
        // A NULL column reads as an empty string instead of failing.
        return v.IsNull() ? std::string() : Trim(Cp1252ParaUtf8(v.AsString()));
    };
    TContatoFilial f;
    f.filialId = filialId;
    f.nome = texto("nome");
    f.cnpj = SomenteNumeros(texto("cgc"));
    f.nomeContador = texto("nome_cont");
    f.crcContador = texto("crc_cont");
    f.emailContador = texto("email_cont");
    f.emailNFe = texto("email_nfe");
    f.hostEmail = texto("host_email_nfe");
    const Variant& porta = ds->FieldByName("porta_email_nfe").Value();
    // A NULL port becomes 0, which the sender replaces with its default port.
    f.portaEmail = porta.IsNull() ? 0 : static_cast<int>(porta.AsInt64());
    // The password is used as stored, spaces and all.
    const Variant& senha = ds->FieldByName("senha_email_nfe").Value();
    f.senhaEmail = senha.IsNull() ? std::string() : senha.AsString();
    // Compared after trimming and with case: only an exact "S" turns direct SSL/TLS on.
    f.sslTls = texto("utiliza_ssl_tls") == "S";
    return f;
}

} // namespace trondel
