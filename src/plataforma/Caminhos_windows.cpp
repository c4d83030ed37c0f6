/*
 * The Windows side of the path helpers. Text goes to and from wide characters through
 * std::u8string, so the ANSI code page never takes part. Separators become '/', and masks are
 * matched by a small recursive matcher on upper-cased wide text, so case does not matter.
 */
#include "plataforma/Caminhos.h"
#include "plataforma/ApoioWindows.h"

namespace trondel {

namespace fs = std::filesystem;
using namespace plataformadetail;

namespace {

// '*' and '?' against wide characters already in upper case.
bool Combina(const wchar_t* nome, const wchar_t* mascara) {
    if (*mascara == L'\0')
        return *nome == L'\0';
    // A '*' tries every remaining suffix of nome, the empty one at its end included, before it
    // gives up. For example, "*.TXT" against "A.TXT" fails at "A.TXT" and then matches at ".TXT".
    if (*mascara == L'*') {
        for (const wchar_t* n = nome;; ++n) {
            if (Combina(n, mascara + 1))
                return true;
            if (*n == L'\0')
                return false;
        }
    }
    if (*nome == L'\0')
        return false;
    return (*mascara == L'?' || *mascara == *nome) && Combina(nome + 1, mascara + 1);
}

} // namespace

fs::path Caminho(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string TextoCaminho(const fs::path& caminho) {
    const std::u8string texto = caminho.generic_u8string();
    return std::string(reinterpret_cast<const char*>(texto.data()), texto.size());
}

std::string NormalizaCaminho(const std::string& texto) {
    std::string r = texto;
    for (char& c : r)
        if (c == '\\')
            c = '/';
    return r;
}

bool CaminhoAbsoluto(const std::string& caminho) {
    const auto separador = [](char c) { return c == '/' || c == '\\'; };
    if (!caminho.empty() && separador(caminho[0]))
        return true;
    // A drive needs letter, colon and separator: "C:/x" is rooted, while "C:x" is relative to that
    // drive's current folder and is not.
    const bool letra = caminho.size() >= 3 &&
                       ((caminho[0] >= 'A' && caminho[0] <= 'Z') || (caminho[0] >= 'a' && caminho[0] <= 'z'));
    return letra && caminho[1] == ':' && separador(caminho[2]);
}

std::string CaminhoDoWindows(const std::string& texto, const std::function<std::string()>&) {
    return NormalizaCaminho(texto);
}

bool CombinaMascara(const std::string& nome, const std::string& mascara) {
    return Combina(Maiusculas(Largo(nome)).c_str(), Maiusculas(Largo(mascara)).c_str());
}

} // namespace trondel
