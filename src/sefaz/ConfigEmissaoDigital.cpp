/*
 * Registers the published properties of the two emission configuration entities and forms the
 * branch's certificate reference on demand, raising when no certificate row is attached.
 */
#include "sefaz/ConfigEmissaoDigital.h"

#include "fiscal/CifraTexto.h"
#include "framework/Exceptions.h"

namespace trondel {

void TConfigEmissaoDigitalNFCe::DefineProperties(TPropertyBuilder<TConfigEmissaoDigitalNFCe>& p) {
    // Only EmHomologacao is published; the environment number is derived from it by GetAmbiente
    // and never stored.
    p.Boolean("EmHomologacao", &TConfigEmissaoDigitalNFCe::GetEmHomologacao,
              &TConfigEmissaoDigitalNFCe::SetEmHomologacao);
}

// FilialCert stays unpublished: the object's XML form must not carry the certificate.
void TConfigEmissaoDigitalFlexDocs::DefineProperties(TPropertyBuilder<TConfigEmissaoDigitalFlexDocs>& p) {
    using T = TConfigEmissaoDigitalFlexDocs;
    p.String("SiglaWS", &T::GetSiglaWS, &T::SetSiglaWS);
    p.String("CodigoUF", &T::GetCodigoUF, &T::SetCodigoUF);
    p.String("CNPJ", &T::GetCNPJ, &T::SetCNPJ);
    p.String("FraseSeguranca", &T::GetFraseSeguranca, &T::SetFraseSeguranca);
    p.Interface("ConfigNFCe", "IConfigEmissaoDigitalNFCe", &T::GetConfigNFCe, &T::SetConfigNFCe);
}

std::string TConfigEmissaoDigitalFlexDocs::GetCertificado() const {
    // A null FFilialCert raises here, so GetReferenciaCertificado is only ever given a set
    // pointer.
    if (!FFilialCert)
        throw Exception("Certificado digital da filial não cadastrado.");
    return GetReferenciaCertificado(FFilialCert);
}

} // namespace trondel
