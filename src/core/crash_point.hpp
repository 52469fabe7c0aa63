#pragma once
// For the crash tests: with SKRIBON_TEST_CRASH_AT=N in the environment, the process ends at
// once, as kill -9 or a power cut would end it, when it reaches the N-th crash point of its
// life. Each point names its step on stderr just before, so a test can walk a save, an upload
// or a restore step by step and check after a restart that nothing was lost or split. Without
// the variable a point costs one comparison.
namespace skribon {

void crash_point(const char* step);

}  // namespace skribon
