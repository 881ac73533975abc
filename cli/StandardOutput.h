#pragma once
// Standard output as ardelctl's commands print to it. The first failed write
// (a full disk, /dev/full, a file size limit) is kept with its reason, as
// stdio forgets it once its buffer is dropped; the end of the run then turns
// the exit status into kExitUsage and says why on standard error. A reader
// that went away (EPIPE) is no failure: the run ends as its command says.
namespace ctl {

// Routes std::cout through a watch of its writes; called once, before
// anything is printed.
void WatchStandardOutput();
// printf to standard output, its failure kept.
int PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes standard output: `status` when it took everything, else kExitUsage.
int FinishStandardOutput(int status);

}  // namespace ctl
