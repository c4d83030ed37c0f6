/*
 * Keeps one process-wide count of running guarded writes, under one mutex and condition variable,
 * so the code that ends the process can wait for them. Each thread's depth counter lets only its
 * outermost guard change the count. AguardaEscritasEEncerra sets the closing flag before it waits,
 * so from then on any new outermost guard blocks.
 */
#include "framework/EscritaIninterrupta.h"

#include <condition_variable>
#include <mutex>

namespace trondel {

namespace {

std::mutex gTrava;
std::condition_variable gMudou;
int gAtivas = 0;
bool gEncerrando = false;
thread_local int tProfundidade = 0;

} // namespace

TEscritaIninterrupta::TEscritaIninterrupta() {
    if (tProfundidade++ > 0)
        return;
    std::unique_lock<std::mutex> lock(gTrava);
    // The process is on its way out: nothing new is begun.
    gMudou.wait(lock, [] { return !gEncerrando; });
    ++gAtivas;
}

TEscritaIninterrupta::~TEscritaIninterrupta() {
    if (--tProfundidade > 0)
        return;
    std::lock_guard<std::mutex> lock(gTrava);
    --gAtivas;
    // Wakes both the closing waiter, which checks for a zero count, and any guards blocked on the
    // flag.
    gMudou.notify_all();
}

void AguardaEscritasEEncerra() {
    std::unique_lock<std::mutex> lock(gTrava);
    gEncerrando = true;
    gMudou.wait(lock, [] { return gAtivas == 0; });
}

} // namespace trondel
