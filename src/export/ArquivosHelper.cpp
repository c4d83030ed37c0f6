#include "export/ArquivosHelper.h"

#include "export/LimpezaInterrupcao.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Pastas.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace trondel {

namespace fs = std::filesystem;

namespace {

std::string ComBarra(std::string folder) {
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool Oculto(const std::string& nome) {
    return nome[0] == '.';
}

// Entry names of a folder in the order the file system gives them.
std::vector<std::string> Entradas(const std::string& folder) {
    std::vector<std::string> nomes;
    std::error_code ec;
    for (fs::directory_iterator it(Caminho(folder), ec), fim; !ec && it != fim; it.increment(ec))
        nomes.push_back(TextoCaminho(it->path().filename()));
    return nomes;
}

// Without following links: a link to a folder is no folder here.
bool EhPasta(const std::string& caminho) {
    return EhPastaSemLink(caminho);
}

void Apaga(const std::string& caminho) {
    std::error_code ec;
    fs::remove(Caminho(caminho), ec);
}

} // namespace

std::string ListaArquivos(const std::string& folder, const std::string& mask) {
    if (folder.empty())
        return {};
    // Windows masks: "*.*" takes names without a dot too, and case does not matter.
    const std::string padrao = mask.empty() || mask == "*.*" ? "*" : mask;
    const std::string base = ComBarra(folder);
    std::string resultado;
    for (const auto& nome : Entradas(base)) {
        if (Oculto(nome) || EhPasta(base + nome))
            continue;
        if (CombinaMascara(nome, padrao))
            resultado += base + nome + "\r\n";
    }
    return resultado;
}

std::optional<std::string> ProblemaPastaGravavel(const std::string& pasta) {
    std::error_code ec;
    const fs::file_status st = pasta.empty() ? fs::file_status() : fs::status(Caminho(pasta), ec);
    if (pasta.empty() || ec || !fs::exists(st))
        return "A pasta \"" + pasta + "\" não existe.";
    if (!fs::is_directory(st))
        return "\"" + pasta + "\" não é uma pasta.";
    const std::error_code erro = ProvaGravacao(pasta);
    if (!erro)
        return std::nullopt;
    if (erro == std::errc::read_only_file_system)
        return "A pasta \"" + pasta + "\" está num sistema de arquivos somente leitura.";
    if (erro == std::errc::permission_denied || erro == std::errc::operation_not_permitted)
        return "Sem permissão para gravar na pasta \"" + pasta + "\".";
    if (erro == std::errc::no_space_on_device)
        return "Não há espaço para gravar na pasta \"" + pasta + "\".";
    return "Não é possível gravar na pasta \"" + pasta + "\".";
}

void ApagaArquivos(const std::string& folder) {
    if (folder.empty())
        return;
    // Straight from the folder's entries: a name holding CR LF must not turn into two paths.
    const std::string base = ComBarra(folder);
    for (const auto& nome : Entradas(base))
        if (!Oculto(nome) && !EhPasta(base + nome))
            Apaga(base + nome);
}

void ApagaPasta(const std::string& folder) {
    if (folder.empty())
        return;
    const std::string base = ComBarra(folder);
    ApagaArquivos(base);
    for (const auto& nome : Entradas(base))
        if (!Oculto(nome) && EhPasta(base + nome))
            ApagaPasta(base + nome + "/");
    Apaga(base);
}

namespace {

// Temporary copies left by a killed run: nobody holds their lock.
void ApagaTemporariosAbandonados(const std::string& pasta, const std::string& prefixo) {
    for (const auto& nome : Entradas(pasta)) {
        if (nome.rfind(prefixo, 0) != 0)
            continue;
        try {
            TArquivo a = TArquivo::Abre(pasta + nome, TArquivo::EAbertura::Leitura, false);
            if (!a.Trava(false))
                Apaga(pasta + nome);
        } catch (const std::system_error&) {
        }
    }
}

std::string PastaDe(const std::string& caminho) {
    const auto barra = caminho.find_last_of('/');
    return barra == std::string::npos ? std::string("./") : caminho.substr(0, barra + 1);
}

std::string PrefixoTemporario(const std::string& destino) {
    return "." + destino.substr(destino.find_last_of('/') + 1) + ".parcial-";
}

// Puts the file at destino under one lock per folder, so the check after it sees what this run put
// there: another run may have put its own archive under the same name in the meantime. False, with
// nothing done, when destino is on another file system.
bool RenomeiaConferindo(const std::string& origem, const TArquivo& arquivo, const std::string& destino) {
    TIdentidadeArquivo nosso;
    try {
        nosso = arquivo.Identidade();
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), destino);
    }
    const TTravaPasta trava(PastaDe(destino));
    try {
        SubstituiAtomico(origem, destino);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::cross_device_link)
            return false;
        throw;
    }
    if (IdentidadeDe(destino) != nosso)
        throw std::runtime_error("outra exportação gravou \"" + destino + "\" ao mesmo tempo");
    return true;
}

} // namespace

TArquivoTemporario::TArquivoTemporario(const std::string& destino) : FDestino(destino) {
    const std::string pasta = PastaDe(destino), prefixo = PrefixoTemporario(destino);
    ApagaTemporariosAbandonados(pasta, prefixo);
    FCaminho = pasta + prefixo + "XXXXXX";
    try {
        FArquivo = TArquivo::CriaUnico(FCaminho);
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), pasta);
    }
    // Held until the end, so a run starting meanwhile does not take it for abandoned.
    (void)FArquivo.Trava(true);
    RegistraParaLimpeza(FCaminho);
}

TArquivoTemporario::~TArquivoTemporario() {
    if (!FPublicado)
        Apaga(FCaminho);
    RetiraDaLimpeza(FCaminho);
}

void TArquivoTemporario::Publica() {
    try {
        FArquivo.DefineModo(EModoArquivo::Comum); // made private; published, it is an ordinary file
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), FDestino);
    }
    if (!RenomeiaConferindo(FCaminho, FArquivo, FDestino)) // beside its destination: cannot happen
        throw std::system_error(std::make_error_code(std::errc::cross_device_link), FDestino);
    FPublicado = true;
}

void PublicaCopia(const std::string& origem, const std::string& destino) {
    TArquivo in = TArquivo::Abre(origem, TArquivo::EAbertura::Leitura);
    TArquivoTemporario out(destino);
    std::string bloco(1 << 20, '\0');
    for (size_t n; (n = in.Le(bloco.data(), bloco.size())) != 0;) {
        try {
            out.Arquivo().Escreve(std::string_view(bloco.data(), n));
        } catch (const std::system_error& e) {
            throw std::system_error(e.code(), destino);
        }
    }
    out.Publica();
}

void PublicaArquivo(const std::string& origem, const std::string& destino) {
    const TArquivo arquivo = TArquivo::Abre(origem, TArquivo::EAbertura::Leitura);
    if (!RenomeiaConferindo(origem, arquivo, destino))
        PublicaCopia(origem, destino); // another file system: a rename cannot cross it
}

} // namespace trondel
