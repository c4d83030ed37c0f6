/*
 * Builds the accountant's package while workers deliver entries concurrently. The mutex guards
 * only tallies and spool appends; hashing, checking and line formatting run outside it. Each spool
 * gets its header at construction and every later line alongside a running SHA-256, so no second
 * read is needed. Conclui runs once after every entry, orders the kept problems, moves them into
 * the report data and writes the zip entries. AchadosDeArquivo and TotalAchadosDeArquivo read the
 * moved groups, so before Conclui they find nothing.
 */
#include "contador/Pacote.h"

#include <algorithm>

#include "zip/EscritorZip.h"

namespace trondel {

namespace {

bool TextoAntes(const TProblemaRelatorio& a, const TProblemaRelatorio& b) {
    return a.texto < b.texto;
}

} // namespace

TPacoteContador::TPacoteContador(TDadosRelatorio cabecalho, const std::string& pastaSpool, bool comRelatorio)
    : FDados(std::move(cabecalho)), FComRelatorio(comRelatorio) {
    // Each group's kind is its index, so a TTipoProblema cast to size_t finds its group.
    for (size_t t = 0; t < kTiposProblema; ++t)
        FGrupos[t].tipo = static_cast<TTipoProblema>(t);
    if (!FComRelatorio)
        return;
    FCsv = std::make_unique<TEntradaDiferida>(pastaSpool + "relatorio.csv");
    FProblemas = std::make_unique<TEntradaDiferida>(pastaSpool + "problemas.csv");
    FManifesto = std::make_unique<TEntradaDiferida>(pastaSpool + "manifesto");
    // Headers go into both the spool and its hash, so the digest in SHA256SUMS covers the whole
    // file.
    const std::string csv = CabecalhoCsv(), problemas = CabecalhoCsvProblemas();
    FCsv->Acrescenta(csv);
    FShaCsv.Atualiza(csv);
    FProblemas->Acrescenta(problemas);
    FShaProblemas.Atualiza(problemas);
}

TPacoteContador::~TPacoteContador() = default;

void TPacoteContador::Documento(const TDocumentoPacote& d) {
    std::lock_guard<std::mutex> lock(FMutex);
    // Numbering covers the branch's own issued documents, exported or not; received NF-e carry
    // another issuer's numbers.
    if (d.tipo != TTipoDocumento::NFeRecebida)
        FNumeros.Acrescenta(std::string(d.modelo), std::string(d.serie), d.numero);
    if (!d.exportado)
        return;
    ++FDados.totais[static_cast<size_t>(d.tipo)][static_cast<size_t>(d.situacao)].quantidade;
    ++FDados.porDia[d.data].quantidade;
}

void TPacoteContador::Arquivo(const TArquivoPacote& a, std::string& bytes) {
    // Hashed before the check, which parses the bytes in place.
    const auto sha = FComRelatorio ? Sha256(bytes) : std::array<uint8_t, 32>{};
    auto v = VerificaArquivo(bytes, a.pasta, a.chave);
    const std::string nome = NomeEntrada(a.pasta, a.chave);
    // Lines are formatted before the lock, so workers contend only for the appends.
    std::string csv, manifesto;
    if (FComRelatorio) {
        TLinhaArquivo l;
        l.pasta = a.pasta;
        l.chave = a.chave;
        l.modelo = a.modelo;
        l.serie = a.serie;
        l.numero = a.numero;
        l.data = a.data;
        if (a.autorizado)
            l.valorCentavos = v.valorCentavos;
        l.situacao = a.situacao;
        l.sha256 = sha;
        csv = LinhaCsv(l);
        manifesto = LinhaManifesto(sha, nome);
    }
    std::lock_guard<std::mutex> lock(FMutex);
    ++FDados.arquivosXml;
    if (FComRelatorio) {
        FCsv->Acrescenta(csv);
        FShaCsv.Atualiza(csv);
        FManifesto->Acrescenta(manifesto);
    }
    // Only the authorised XML carries the value, and notes missing from the back office are
    // counted apart. The per-day value counts only documents still authorised.
    if (a.autorizado && !a.semRegistro) {
        TTotais& t = FDados.totais[static_cast<size_t>(a.tipo)][static_cast<size_t>(a.situacao)];
        if (v.valorCentavos) {
            t.valorCentavos += *v.valorCentavos;
            if (a.situacao == TSituacaoDocumento::Autorizada)
                FDados.porDia[a.data].valorCentavos += *v.valorCentavos;
        } else {
            ++t.semValor;
        }
    }
    for (auto& achado : v.achados)
        Acrescenta(achado.tipo, {a.chave, nome + ": " + achado.texto});
}

void TPacoteContador::Problema(TTipoProblema tipo, TProblemaRelatorio problema) {
    std::lock_guard<std::mutex> lock(FMutex);
    Acrescenta(tipo, std::move(problema));
}

void TPacoteContador::NotasSemRegistro(const std::vector<TNotaSemRegistro>& notas) {
    std::lock_guard<std::mutex> lock(FMutex);
    // Created on the first call even for an empty list, so the report can tell "looked and found
    // none" from "never looked".
    TSemRegistro& s = FDados.semRegistro ? *FDados.semRegistro : FDados.semRegistro.emplace();
    for (const auto& n : notas) {
        ++s.quantidade;
        s.comXml += n.comXml;
        if (s.primeiras.size() < kNotasSemRegistroListadas)
            s.primeiras.push_back(n);
        if (FComRelatorio) {
            const std::string linha = LinhaCsvSemRegistro(n);
            FCsv->Acrescenta(linha);
            FShaCsv.Atualiza(linha);
        }
    }
}

void TPacoteContador::Acrescenta(TTipoProblema tipo, TProblemaRelatorio p) {
    if (FComRelatorio) {
        const std::string linha = LinhaCsvProblema(tipo, p);
        FProblemas->Acrescenta(linha);
        FShaProblemas.Atualiza(linha);
    }
    TGrupoProblemas& g = FGrupos[static_cast<size_t>(tipo)];
    ++g.quantidade;
    auto& primeiros = g.primeiros;
    if (!ProblemaDeArquivo(tipo)) {
        // The export's own come in the listing's order: the first ones found.
        if (primeiros.size() < kProblemasListados)
            primeiros.push_back(std::move(p));
        return;
    }
    // The files' come in whatever order the workers finish: the first ones in file order, kept as a
    // heap whose top is the last of them.
    if (primeiros.size() < kProblemasListados) {
        primeiros.push_back(std::move(p));
        std::push_heap(primeiros.begin(), primeiros.end(), TextoAntes);
    } else if (TextoAntes(p, primeiros.front())) {
        std::pop_heap(primeiros.begin(), primeiros.end(), TextoAntes);
        primeiros.back() = std::move(p);
        std::push_heap(primeiros.begin(), primeiros.end(), TextoAntes);
    }
}

void TPacoteContador::Manifesta(const std::array<uint8_t, 32>& sha, std::string_view nome) {
    FManifesto->Acrescenta(LinhaManifesto(sha, nome));
}

void TPacoteContador::Conclui(TEscritorZip& zip, std::time_t modificado, const TVisitaEmitidos& emitidos) {
    // Once, at the end: the groups move into the report.
    for (auto& g : FGrupos) {
        if (g.quantidade == 0)
            continue;
        if (ProblemaDeArquivo(g.tipo))
            std::sort_heap(g.primeiros.begin(), g.primeiros.end(), TextoAntes);
        FDados.problemas.push_back(std::move(g));
    }
    if (!FComRelatorio)
        return;
    FDados.numeracao = CalculaNumeracao(FNumeros, emitidos);
    const std::string html = RelatorioHtml(FDados);
    // Each Manifesta line precedes SHA256SUMS, which is written last, so the manifest lists every
    // other entry but not itself.
    Manifesta(Sha256(html), "Relatorio.html");
    TCompressor compressor;
    zip.Adiciona("Relatorio.html", compressor.Comprime(html), modificado);
    zip.AdicionaDiferida("Relatorio.csv", *FCsv, modificado);
    Manifesta(FShaCsv.Final(), "Relatorio.csv");
    // Only where the page could not list them all: a month the page lists in full keeps its archive as it
    // was.
    const bool cortado = std::any_of(FDados.problemas.begin(), FDados.problemas.end(), [](const auto& g) {
        return g.quantidade > static_cast<int64_t>(g.primeiros.size());
    });
    if (cortado) {
        zip.AdicionaDiferida("Problemas.csv", *FProblemas, modificado);
        Manifesta(FShaProblemas.Final(), "Problemas.csv");
    }
    zip.AdicionaDiferida("SHA256SUMS", *FManifesto, modificado);
}

std::vector<TProblemaRelatorio> TPacoteContador::AchadosDeArquivo() const {
    std::vector<TProblemaRelatorio> r;
    for (const auto& g : FDados.problemas)
        if (ProblemaDeArquivo(g.tipo))
            r.insert(r.end(), g.primeiros.begin(), g.primeiros.end());
    // The kinds are merged and sorted again by text, so problems of different kinds interleave in
    // file order.
    std::sort(r.begin(), r.end(), TextoAntes);
    return r;
}

int64_t TPacoteContador::TotalAchadosDeArquivo() const {
    int64_t n = 0;
    for (const auto& g : FDados.problemas)
        if (ProblemaDeArquivo(g.tipo))
            n += g.quantidade;
    return n;
}

} // namespace trondel
