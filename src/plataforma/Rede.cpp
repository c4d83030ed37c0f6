// What name look-ups do the same way on both systems, over the resolver each one calls.
#include "plataforma/Rede.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace trondel {

TResolucao ResolveComPrazo(const std::string& host, unsigned porta,
                           std::chrono::steady_clock::time_point prazo, const TResolvedor& resolvedor) {
    using TFalha = TResolucao::TFalha;
    if (EnderecoNumerico(host))
        return {TFalha::Nenhuma, {host}, {}};
    // Owned by the caller and the thread together: a thread that answers after the caller gave up still
    // writes into something alive.
    struct TEspera {
        std::mutex trava;
        std::condition_variable pronta;
        std::optional<TResolucao> resposta;
    };
    auto espera = std::make_shared<TEspera>();
    try {
        std::thread([espera, resolvedor, host, porta] {
            TResolucao r;
            try {
                r = resolvedor(host, porta);
            } catch (const std::exception& e) {
                r = {TFalha::Outra, {}, e.what()};
            } catch (...) {
                r = {TFalha::Outra, {}, "falha desconhecida do resolvedor de nomes"};
            }
            std::lock_guard trava(espera->trava);
            espera->resposta = std::move(r);
            espera->pronta.notify_one();
        }).detach();
    } catch (const std::system_error& e) { // no thread to be had
        return {TFalha::Outra, {}, e.what()};
    }
    std::unique_lock trava(espera->trava);
    if (!espera->pronta.wait_until(trava, prazo, [&] { return espera->resposta.has_value(); }))
        return {TFalha::PrazoEsgotado, {}, {}};
    return std::move(*espera->resposta);
}

} // namespace trondel
