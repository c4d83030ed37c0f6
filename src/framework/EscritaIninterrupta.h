#pragma once

namespace trondel {

// Writes that belong together (one document's cancellation and its follow-ups): an interruption taken
// meanwhile waits for them to end. The guard nests; only the outermost one counts.
class TEscritaIninterrupta {
public:
    TEscritaIninterrupta();
    ~TEscritaIninterrupta();
    TEscritaIninterrupta(const TEscritaIninterrupta&) = delete;
    TEscritaIninterrupta& operator=(const TEscritaIninterrupta&) = delete;
};

// Called by whoever takes the interruption, before it ends the process: returns once no guarded writes are
// running, and from then on a new guard never starts (its thread waits for the process to end).
void AguardaEscritasEEncerra();

} // namespace trondel
