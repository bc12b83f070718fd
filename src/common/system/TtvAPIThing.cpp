// What the system says about itself.
#include "common/system/TtvAPIThing.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#include "common/system/SystemFolders.h"
#include "platform/Folders.h"

namespace vellum {

// Answers questions about memory, processor, names, folders and time from Linux calls. Page size,
// processor type and processor count are read once in the constructor; the other figures are asked
// for at each call. Memory figures start from a fresh ReadMemoryStatus, and byte counts are capped
// to fit 32 signed bits. A failing uname, sysinfo, gethostname or getcwd gives zeros or an empty
// string.
bool PaletteDisplay = false;

namespace {

// 8 GiB answers 2147483647 instead of wrapping to 0.
int32_t Capped(uint64_t bytes) { return bytes > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes); }

struct MemoryStatus {
  uint64_t totalPhys = 0, availPhys = 0, totalSwap = 0, availSwap = 0;
};

MemoryStatus ReadMemoryStatus() {
  MemoryStatus m;
  struct sysinfo si {};
  if (::sysinfo(&si) != 0) return m;
  // The kernel counts memory in blocks of mem_unit bytes; a zero unit is taken as single bytes so
  // the totals do not vanish.
  const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  m.totalPhys = uint64_t(si.totalram) * unit;
  m.availPhys = (uint64_t(si.freeram) + uint64_t(si.bufferram)) * unit;
  m.totalSwap = uint64_t(si.totalswap) * unit;
  m.availSwap = uint64_t(si.freeswap) * unit;
  // MemAvailable counts the page cache the system gives back on demand, as the free memory of the
  // original figure did.
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kb = 0;
    // Without a MemAvailable line the sum of free and buffer memory from above stays in force.
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) m.availPhys = kb * 1024ull;
    std::fclose(f);
  }
  return m;
}

std::string TimeText(bool utc) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  if (utc) ::gmtime_r(&now, &t);
  else ::localtime_r(&now, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &t);
  return buf;
}

std::string ProcessorTypeOfMachine() {
  struct utsname u {};
  if (::uname(&u) != 0) return {};
  const std::string m = u.machine;
  // The five answers of the original table; other processors answer empty as unknown types did.
  if (m == "i386") return "386";
  if (m == "i486") return "486";
  if (m == "i586" || m == "i686" || m == "x86_64") return "Pentium";
  // Searching backwards from position 0 tests the prefix only, so "mips64" matches too.
  if (m.rfind("mips", 0) == 0) return "MIPS";
  if (m == "alpha") return "ALPHA";
  return {};
}

}  // namespace

TtvAPIThing::TtvAPIThing() {
  const long page = ::sysconf(_SC_PAGESIZE);
  // sysconf answers -1 on failure, which is stored as 0.
  pageSize_ = page > 0 && page <= INT32_MAX ? static_cast<int32_t>(page) : 0;
  processorType_ = ProcessorTypeOfMachine();
  // The library may answer 0 when the count cannot be found.
  processors_ = static_cast<int32_t>(std::thread::hardware_concurrency());
}

// The namespace is needed: a plain UserName() would find this member and call itself without end.
std::string TtvAPIThing::UserName() const { return vellum::UserName().substr(0, 20); }

std::string TtvAPIThing::ComputerName() const {
  char buf[HOST_NAME_MAX + 1] = {};
  // The last byte is kept out of the call and stays zero, so buf is terminated even when the name
  // is cut short.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return std::string(buf).substr(0, 15);
}

std::string TtvAPIThing::WindowsDirectory() const { return "/"; }
std::string TtvAPIThing::SystemDirectory() const { return "/usr/bin"; }

std::string TtvAPIThing::CurrentDirectory() const {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string TtvAPIThing::TempPath() const {
  try {
    // This can create the folder as a side effect; only a failure to make it becomes an empty
    // answer.
    return GetTempFolder();
  } catch (const EFolderError&) {
    return {};
  }
}

std::string TtvAPIThing::SystemTime() const { return TimeText(true); }
std::string TtvAPIThing::LocalTime() const { return TimeText(false); }

std::string TtvAPIThing::OSVersion() const {
  struct utsname u {};
  if (::uname(&u) != 0) return {};
  int major = 0, minor = 0;
  // A release of "6.8.0-45-generic" gives 6 and 8; one that does not start with a number leaves
  // both at 0.
  std::sscanf(u.release, "%d.%d", &major, &minor);
  return std::string(u.sysname) + " Version " + std::to_string(major) + "." + std::to_string(minor) + "\r\n (Build " +
         u.release + ": " + u.version + ")";
}

int32_t TtvAPIThing::dwMemoryLoad() const {
  const MemoryStatus m = ReadMemoryStatus();
  if (m.totalPhys == 0) return 0;
  // The minimum keeps the unsigned subtraction from wrapping should more be available than the
  // total. With 16 GB in all and 4 GB available the load is 12 * 100 / 16 = 75.
  return static_cast<int32_t>((m.totalPhys - std::min(m.availPhys, m.totalPhys)) * 100 / m.totalPhys);
}
int32_t TtvAPIThing::dwTotalPhys() const { return Capped(ReadMemoryStatus().totalPhys); }
int32_t TtvAPIThing::dwAvailPhys() const { return Capped(ReadMemoryStatus().availPhys); }
int32_t TtvAPIThing::dwTotalPageFile() const {
  const MemoryStatus m = ReadMemoryStatus();
  // Added in 64 bits and capped afterwards; capping each part first could overflow the sum.
  return Capped(m.totalPhys + m.totalSwap);
}
int32_t TtvAPIThing::dwAvailPageFile() const {
  const MemoryStatus m = ReadMemoryStatus();
  return Capped(m.availPhys + m.availSwap);
}
int32_t TtvAPIThing::dwTotalVirtual() const {
  // The address space a process may use; without a limit, the 2 GB of the original 32-bit figure.
  return INT32_MAX;
}
int32_t TtvAPIThing::dwAvailVirtual() const { return INT32_MAX; }

// The file only has to exist: its contents are not read, and the numbers come from VELLUM_VERSION.
// On false, fields is left untouched.
bool TtvAPIThing::GetFileVersion(const std::string& fileName, std::array<uint32_t, 11>& fields) {
  struct stat st;
  if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) return false;
  unsigned v[4] = {0, 0, 0, 0};
  std::sscanf(VELLUM_VERSION, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]);
  const uint32_t high = (v[0] << 16) | (v[1] & 0xFFFF), low = (v[2] << 16) | (v[3] & 0xFFFF);
  fields = {0xFEEF04BDu, 0x00010000u, high, low, high, low, 0x3Fu, 0u, 0x40004u, 1u, 0u};
  return true;
}

}  // namespace vellum
