/*
 * Builds the NFC-e service for one branch. It looks up the branch and the web-service row of the
 * branch's state, then fills a FlexDocs emission configuration from them, from the branch's NFC-e
 * settings and from its certificate row. It wraps that configuration in a
 * TServicosEmissaoDigitalFlexDocs, which makes the NFC-e service itself on the first
 * GetServicosNFCe call.
 */
#include "sefaz/ServicosNFCe.h"

#include "fiscal/FilialCert.h"
#include "fiscal/FilialIntf.h"
#include "fiscal/NFeUtilUFWS.h"
#include "fiscal/Uf.h"
#include "framework/Exceptions.h"
#include "framework/Factory.h"
#include "framework/TextHelpers.h"
#include "sefaz/ConfigEmissaoDigital.h"
#include "sefaz/ServicosNFCeFlexDocs.h"

namespace trondel {

IServicosEmissaoDigitalPtr TServicosEmissaoDigitalFactory::CriarServicos(const IFilialNFCePtr& FilialNFCe) {
    if (!FilialNFCe)
        throw Exception("Configuração da NFC-e da filial não encontrada.");
    const int filialId = FilialNFCe->GetFilialId();
    const IFilialPtr filial = TFilialDao::GetFilial(filialId);
    if (!filial)
        throw Exception("Filial " + std::to_string(filialId) + " da configuração da NFC-e não encontrada.");
    auto config =
        IntfCast<IConfigEmissaoDigitalFlexDocs>(TFactory::CreateEntity("ConfigEmissaoDigitalFlexDocs"));
    const std::string uf = filial->GetUf();
    const INFeUtilUFWSPtr ws = TNFeUtilUFWSDao::GetPorUf(uf);
    if (!ws)
        throw Exception("Não há web services cadastrados para a UF \"" + uf + "\" (nfe_util_uf_ws).");
    config->SetSiglaWS(ws->GetWsEmissaoNFCe());
    // The state is stored as the number TUf::GetCodigo gives for its sigla, written in decimal.
    config->SetCodigoUF(std::to_string(TUf::GetCodigo(uf)));
    // Only the digits of the branch's CGC are kept, and GerarChaveAcesso passes that value into
    // the access key.
    config->SetCNPJ(SomenteNumeros(filial->GetCgc()));
    config->SetFraseSeguranca(FilialNFCe->GetFraseSeguranca());
    auto nfce = IntfCast<IConfigEmissaoDigitalNFCe>(TFactory::CreateEntity("ConfigEmissaoDigitalNFCe"));
    // Only ambiente code 2 turns homologation on; any other value leaves it off.
    nfce->SetEmHomologacao(FilialNFCe->GetIdentAmbiente() == 2);
    config->SetConfigNFCe(nfce);
    // Without a certificate row the service is still made; what needs the certificate fails later.
    config->SetFilialCert(TFilialCertDao::GetFilialCert(filialId));
    return std::make_shared<TServicosEmissaoDigitalFlexDocs>(config);
}

} // namespace trondel
