#include "Cliente.h"

namespace trondel::test {

namespace {

// Returning less than tam * n would make curl abort the transfer, so every byte is appended and
// counted.
size_t Acumular(char* dados, size_t tam, size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tam * n);
    return tam * n;
}

} // namespace

Resposta Post(const std::string& url, const std::string& corpo, const Envio& envio) {
    CURL* c = curl_easy_init();
    Resposta r;
    std::string p12 = envio.p12.empty() ? "" : LerArquivoBinario(envio.p12);
    // CURL_BLOB_COPY makes curl copy the bytes when the option is set.
    curl_blob blob{p12.data(), p12.size(), CURL_BLOB_COPY};
    curl_slist* cab = nullptr;
    for (const auto& h : envio.cabecalhos)
        cab = curl_slist_append(cab, h.c_str());
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CAINFO, ArquivoPki("ca.pem").c_str());
    if (!p12.empty()) {
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &blob);
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
        curl_easy_setopt(c, CURLOPT_KEYPASSWD, kSenhaCertificado);
    }
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cab);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Acumular);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.corpo);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, envio.tempoLimiteMs);
    // no sending the body anyway after a second: a server that never says "100 Continue" must fail
    curl_easy_setopt(c, CURLOPT_EXPECT_100_TIMEOUT_MS, 600000L);
    r.codigo = curl_easy_perform(c);
    // When no reply arrived, curl reports the response code as 0.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    char* tipo = nullptr;
    // tipo points into memory owned by the handle, so it is copied into r before the handle is
    // cleaned up.
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &tipo) == CURLE_OK && tipo)
        r.tipo = tipo;
    curl_slist_free_all(cab);
    curl_easy_cleanup(c);
    return r;
}

} // namespace trondel::test
