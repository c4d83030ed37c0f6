/*
 * Fetches the national distribution's documents for one branch and sends the Ciência manifest for
 * chosen keys, storing everything through TArmazemDfe. Da builds a branch's request data from its
 * register and rejects incomplete ones. BaixaDfe takes the CNPJ's lock through TReserva, reads the
 * stored NSU and block under it, then asks reply after reply, storing each before the next.
 * CienciaDfe sends the manifest for each key and, when it is registered, asks for the whole
 * document by key. DoIni reads the [dfe] settings, defaulting any that are missing.
 */
#include "dfe/BaixaDfe.h"

#include <algorithm>

#include "fiscal/CifraTexto.h"
#include "fiscal/FilialCert.h"
#include "fiscal/FilialIntf.h"
#include "fiscal/Uf.h"
#include "framework/Exceptions.h"
#include "framework/TextHelpers.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// Reserved for one branch's fetch, released however it ends.
class TReserva {
public:
    // Reserva is called only here; FTem records whether this run got the lock, so the destructor
    // releases only a lock it actually holds.
    TReserva(TArmazemDfe& armazem, const std::string& cnpj)
        : FArmazem(armazem), FCnpj(cnpj), FTem(armazem.Reserva(cnpj)) {}
    ~TReserva() {
        if (FTem) {
            // An exception leaving a destructor would end the program, above all during unwinding,
            // so a failed release is swallowed.
            try {
                FArmazem.Libera(FCnpj);
            } catch (...) {
                // the lock goes with the connection anyway
            }
        }
    }
    TReserva(const TReserva&) = delete;
    TReserva& operator=(const TReserva&) = delete;
    bool Tem() const { return FTem; }

private:
    TArmazemDfe& FArmazem;
    std::string FCnpj;
    bool FTem;
};

} // namespace

TConfigDfe TConfigDfe::DoIni() {
    TConfigDfe c;
    c.Ativo = TConfigSistemaVEK::LerBool("dfe", "ativo", true);
    c.CienciaAutomatica = TConfigSistemaVEK::LerBool("dfe", "ciencia_automatica", false);
    c.Exportar = TConfigSistemaVEK::LerBool("dfe", "exportar", true);
    return c;
}

TFilialDfe TFilialDfe::Da(int filialId) {
    const IFilialPtr filial = TFilialDao::GetFilial(filialId);
    if (!filial)
        throw Exception("A filial " + std::to_string(filialId) + " não está cadastrada");
    TFilialDfe f;
    f.FilialId = filialId;
    f.Nome = Cp1252ParaUtf8(filial->GetNome());
    // Only digits are kept, so "12.345.678/0001-90" becomes "12345678000190" (14 characters); any
    // other length is refused below.
    for (char c : filial->GetCgc())
        if (c >= '0' && c <= '9')
            f.Cnpj += c;
    const auto nomeFilial = "A filial " + std::to_string(filialId) + " (" + f.Nome + ")";
    if (f.Cnpj.size() != 14)
        throw Exception(nomeFilial + " não tem CNPJ válido no cadastro");
    const int uf = TUf::GetCodigo(Trim(filial->GetUf()));
    if (uf < 0)
        throw Exception(nomeFilial + " não tem UF válida no cadastro");
    f.CodigoUf = std::to_string(uf);
    // Only 1 stays 1; every other value, 0 included, becomes 2.
    f.Ambiente = TFilialConfigNFeDao::GetConfig(filialId, true)->GetAmbienteNFe() & 0x7F;
    if (f.Ambiente != 1)
        f.Ambiente = 2;
    const IFilialCertPtr cert = TFilialCertDao::GetFilialCert(filialId);
    if (!cert || cert->GetCertBase64().empty())
        throw Exception(nomeFilial + " não tem certificado digital cadastrado");
    f.Certificado = GetReferenciaCertificado(cert);
    return f;
}

TResultadoBaixa BaixaDfe(TArmazemDfe& armazem, const TFilialDfe& filial, const TDistribuicaoDFe& servico,
                         IProgressoDfe* progresso) {
    TResultadoBaixa r;
    TReserva reserva(armazem, filial.Cnpj);
    if (!reserva.Tem()) {
        r.Fim = TResultadoBaixa::Ocupada;
        return r;
    }
    // Read under the lock: a run that just finished has moved it.
    const auto estado = armazem.Estado(filial.Cnpj);
    r.UltNsu = estado.UltNsu;
    r.MaxNsu = estado.MaxNsu;
    r.Status = estado.UltimoStatus;
    if (estado.Bloqueado) {
        r.Fim = TResultadoBaixa::Bloqueada;
        r.BloqueadoAte = estado.BloqueadoAte;
        return r;
    }
    // A run that reaches kMaximoRespostas replies stops here with Fim still Concluida.
    while (r.Respostas < kMaximoRespostas) {
        const TRetornoDistribuicao ret = servico.PorNsu(filial.CodigoUf, filial.Cnpj, r.UltNsu);
        ++r.Respostas;
        r.Status = ret.Status;
        r.Motivo = ret.Motivo;
        if (ret.Status == 138 || ret.Status == 137) {
            // The new NSU is the largest of the stored one, the reply's ultNSU and each document's
            // NSU: stored 100, reply 150, documents up to 160 gives 160.
            uint64_t ult = std::max(r.UltNsu, ret.UltNsu);
            for (const auto& d : ret.Documentos)
                ult = std::max(ult, d.Nsu);
            // maxNSU is never below ult, so the loop test below cannot see ult beyond max.
            const uint64_t max = std::max(ult, ret.MaxNsu);
            const int novos = armazem.Grava(filial.Cnpj, ret.Documentos, ult, max, ret.Status);
            r.Novos += novos;
            // Compared before r.UltNsu is overwritten; a 138 that leaves it at 100 ends the loop.
            const bool avancou = ult > r.UltNsu;
            r.UltNsu = ult;
            r.MaxNsu = max;
            if (progresso)
                progresso->Resposta(filial, ret.Status, novos, r.UltNsu, r.MaxNsu);
            if (ret.Status == 137) {
                armazem.Bloqueia(filial.Cnpj, 137, kEsperaDistribuicaoMin);
                // Read back from the store, so BloqueadoAte is the time the store itself set.
                r.BloqueadoAte = armazem.Estado(filial.Cnpj).BloqueadoAte;
                break;
            }
            // A 138 that moves nothing would be asked again for ever.
            if (r.UltNsu >= r.MaxNsu || !avancou)
                break;
            continue;
        }
        if (ret.Status == 656) {
            armazem.Bloqueia(filial.Cnpj, 656, kEsperaDistribuicaoMin);
            r.Fim = TResultadoBaixa::Recusada;
            r.BloqueadoAte = armazem.Estado(filial.Cnpj).BloqueadoAte;
            return r;
        }
        // Any other status stores and blocks nothing; Status and Motivo carry the reply.
        r.Fim = TResultadoBaixa::Rejeitada;
        return r;
    }
    return r;
}

std::vector<TResultadoCiencia> CienciaDfe(TArmazemDfe& armazem, const TFilialDfe& filial,
                                          const TDistribuicaoDFe& servico,
                                          const std::vector<std::string>& chaves) {
    std::vector<TResultadoCiencia> resultados;
    for (const auto& chave : chaves) {
        TResultadoCiencia c;
        c.Chave = chave;
        // An unknown key is reported with Status 0 and never sent.
        if (!armazem.Conhece(filial.Cnpj, chave)) {
            c.Motivo = "chave não recebida da SEFAZ para esta filial";
            resultados.push_back(c);
            continue;
        }
        const auto ret = servico.Ciencia(filial.Cnpj, chave);
        c.Status = ret.Status;
        c.Motivo = ret.Motivo;
        c.Registrada = ret.Registrada();
        if (c.Registrada && armazem.XmlDaNota(filial.Cnpj, chave).empty()) {
            // The whole document is the authority's to give now; the next baixar would bring it too.
            const auto doc = servico.PorChave(filial.CodigoUf, filial.Cnpj, chave);
            if (doc.Status == 138)
                armazem.Grava(filial.Cnpj, doc.Documentos, 0, 0, doc.Status);
        }
        resultados.push_back(c);
    }
    return resultados;
}

} // namespace trondel
