// Makes every sync a no-op in the program it is preloaded into (LD_PRELOAD), so that a benchmark
// can tell what the syncs of a run cost: the run with it against the same run without.
extern "C" {
int fsync(int) { return 0; }
int fdatasync(int) { return 0; }
int syncfs(int) { return 0; }
void sync() {}
}
