#include "export/ArquivosHelper.h"

#include <vector>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trondel {

namespace {

std::string ComBarra(std::string folder) {
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool Oculto(const char* nome) {
    return nome[0] == '.';
}

// Entry names of a folder in the order the file system gives them; "." and ".." left out.
std::vector<std::string> Entradas(const std::string& folder) {
    std::vector<std::string> nomes;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return nomes;
    while (const dirent* e = readdir(d)) {
        const std::string nome = e->d_name;
        if (nome != "." && nome != "..")
            nomes.push_back(nome);
    }
    closedir(d);
    return nomes;
}

// Without following links: a link to a folder is no folder here.
bool EhPasta(const std::string& caminho) {
    struct stat st {};
    return lstat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
        if (Oculto(nome.c_str()) || EhPasta(base + nome))
            continue;
        if (fnmatch(padrao.c_str(), nome.c_str(), FNM_CASEFOLD) == 0)
            resultado += base + nome + "\r\n";
    }
    return resultado;
}

std::optional<std::string> ProblemaPastaGravavel(const std::string& pasta) {
    struct stat st {};
    if (pasta.empty() || stat(pasta.c_str(), &st) != 0)
        return "A pasta \"" + pasta + "\" não existe.";
    if (!S_ISDIR(st.st_mode))
        return "\"" + pasta + "\" não é uma pasta.";
    if (access(pasta.c_str(), W_OK | X_OK) != 0)
        return "Sem permissão para gravar na pasta \"" + pasta + "\".";
    return std::nullopt;
}

void ApagaArquivos(const std::string& folder) {
    if (folder.empty())
        return;
    const std::string lista = ListaArquivos(folder, "*.*");
    size_t inicio = 0;
    for (size_t fim; (fim = lista.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2)
        unlink(lista.substr(inicio, fim - inicio).c_str());
}

void ApagaPasta(const std::string& folder) {
    if (folder.empty())
        return;
    const std::string base = ComBarra(folder);
    ApagaArquivos(base);
    for (const auto& nome : Entradas(base))
        if (!Oculto(nome.c_str()) && EhPasta(base + nome))
            ApagaPasta(base + nome + "/");
    rmdir(base.c_str());
}

} // namespace trondel
