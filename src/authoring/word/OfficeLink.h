// DOC files through LibreOffice: the probe of "soffice --headless" (its result kept as the option
// LastDetWordN), and the conversions DOC to RTF (import) and RTF to DOC (export).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// The probe's results: -10 not probed yet, -9 probing skipped, 0 no usable office program, 2 present.
inline constexpr int kOfficeNotProbed = -10;
inline constexpr int kOfficeSkipped = -9;
inline constexpr int kOfficeAbsent = 0;
inline constexpr int kOfficePresent = 2;

// The message when a conversion fails; the next use probes again.
inline constexpr const char* kOfficeFailed = "LibreOffice not installed, or it could not convert the file.";

// What a conversion may take: a file given to the office program unpacks to at most this many bytes (a
// word-processor package's parts together, or the file itself), and the office program runs with at
// most this much address space, so that a package that unpacks to gigabytes can never drive the machine
// into its out-of-memory killer, which might choose the authoring program with the author's edits.
inline constexpr int64_t kOfficeUnpackedLimit = 256LL << 20;
inline constexpr int64_t kOfficeMemoryLimit = 3LL << 30;

// Why the file is not given to the office program ("" when it may be): it unpacks to more than
// kOfficeUnpackedLimit by its package's own directory (or is that large itself). Names the file.
std::string OfficeInputRefusal(const std::string& file);

// The office program on the path ("soffice"), or "" when there is none.
std::string OfficeProgram();

// While set (at the program's end), a run of the office program going on (a probe, a conversion) is
// stopped at once with its processes, and none starts.
void SetOfficeRunsEnding(bool ending);

// Runs the probe in a thread of its own and waits for it at most timeoutMs while the caller's events go
// on: "soffice --headless" converts a small text file to RTF in the private temp folder. Answers
// kOfficePresent or kOfficeAbsent (also when it hangs past the time-out, after it was stopped).
int ProbeOffice(int timeoutMs = 90000);

// The stored result when there is one (LastDetWordN), else the probe, whose result is stored. True when
// the office program is there. In help-viewer mode nothing is probed. A probe skipped after an unclean
// exit is run again: it runs in a process of its own with a time-out, so it cannot take the program down.
bool DetectOffice(bool helpViewerMode = false, int timeoutMs = 90000);
// Whether DetectOffice would run the probe now (no result is stored).
bool OfficeProbePending(bool helpViewerMode = false);
// Forgets the stored result, so that the next DetectOffice probes again.
void ForgetOfficeProbe();

// Converts each file into target format ("rtf", "doc") under the name of the same index in targets;
// the files go through a private folder under names of their own, so files of one name never meet; one
// start of the office program converts them all; a target is replaced only by a complete file. False with a message at the first failure (the rest are left);
// a failure also forgets the probe.
bool ConvertWithOffice(const std::vector<std::string>& files, const std::vector<std::string>& targets,
                       const std::string& format, std::string& message, int timeoutMs = 120000);

}  // namespace vellum
