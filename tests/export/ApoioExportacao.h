#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <zip.h>

#include "export/ExportacaoXml.h"

namespace trondel::test {

// A fresh folder under /tmp, removed with everything in it when the object goes.
class PastaTemporaria {
public:
    explicit PastaTemporaria(const std::string& base = std::filesystem::temp_directory_path().string()) {
        std::string modelo = base + "/trondel-export-XXXXXX";
        if (!mkdtemp(modelo.data()))
            throw std::runtime_error("mkdtemp");
        FCaminho = modelo + "/";
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::permissions(FCaminho, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(FCaminho, ec);
    }
    const std::string& Caminho() const { return FCaminho; } // ends with '/'

private:
    std::string FCaminho;
};

inline std::string LeArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + caminho);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void GravaArquivo(const std::string& caminho, const std::string& texto) {
    std::ofstream(caminho, std::ios::binary) << texto;
}

// Entries of an archive read back with libzip: name -> bytes (folders map to "").
inline std::map<std::string, std::string> LeZip(const std::string& caminho) {
    int erro = 0;
    zip_t* z = zip_open(caminho.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &erro);
    if (!z)
        throw std::runtime_error("zip_open failed (" + std::to_string(erro) + ") for " + caminho);
    std::map<std::string, std::string> entradas;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        std::string dados(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, i, 0);
        if (!f || zip_fread(f, dados.data(), st.size) != static_cast<zip_int64_t>(st.size))
            throw std::runtime_error(std::string("cannot read entry ") + st.name);
        zip_fclose(f);
        entradas[st.name] = dados;
    }
    zip_close(z);
    return entradas;
}

// What is left in a work folder besides its lock file.
inline std::vector<std::string> RestoDoTrabalho(const std::string& pastaTrabalho) {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(pastaTrabalho))
        if (e.path().filename() != ".trava")
            r.push_back(e.path().filename().string());
    return r;
}

// The search of branch 2 for May 2024 with the window's start-up boxes.
inline TFiltrosPesquisa FiltrosMaio() {
    TFiltrosPesquisa f;
    f.filialId = 2;
    f.dataInicio = "01/05/2024";
    f.dataFim = "31/05/2024";
    return f;
}

// `unzip -t` over the archive: true when every entry tests OK.
inline bool UnzipTesta(const std::string& caminho) {
    return std::system(("unzip -tqq '" + caminho + "' >/dev/null 2>&1").c_str()) == 0;
}

// The front end of a test: answers the save dialog from a script and records what it was asked.
class FrenteGravada : public IFrenteExportacao {
public:
    std::vector<std::optional<std::string>> respostas;         // nullopt = cancel; last answer repeats
    std::vector<std::pair<std::string, std::string>> dialogos; // suggested name, initial folder
    std::vector<std::string> progresso;
    std::vector<std::string> situacoes;
    int ocultacoes = 0;
    int pesquisas = 0;
    std::string desktop = "/tmp";
    std::optional<std::string> pastaDestino;  // the folder known beforehand (as the command line)
    std::function<void()> aCadaLinha = [] {}; // looks at the files while the rows stream
    std::vector<TProblemaRelatorio> achados;  // what the file checks found
    bool caixaAchados = false;                // shows them as the window does, besides

    void ExibeProgresso(const std::string& mensagem) override { progresso.push_back(mensagem); }
    void OcultaProgresso() override { ++ocultacoes; }
    void Situacao(const std::string& texto) override { situacoes.push_back(texto); }
    void Andamento(int64_t, int64_t) override { aCadaLinha(); }
    std::optional<std::string> PastaDestino() override { return pastaDestino; }
    std::optional<std::string> EscolheArquivoZip(const std::string& nome, const std::string& pasta) override {
        dialogos.emplace_back(nome, pasta);
        const size_t i = std::min(dialogos.size(), respostas.size()) - 1;
        return respostas.at(i);
    }
    std::string PastaDesktop() override { return desktop; }
    void InformaAchados(const std::vector<TProblemaRelatorio>& a, int64_t total, bool noRelatorio) override {
        achados = a;
        if (caixaAchados)
            IFrenteExportacao::InformaAchados(a, total, noRelatorio);
    }
    void RefazPesquisa() override { ++pesquisas; }
};

} // namespace trondel::test
