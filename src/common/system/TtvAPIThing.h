// What the system says about itself: user, host, folders, times, processors and memory.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vellum {

// Every property is read from the system when it is read, except the three taken once at creation
// (page size, processor type, number of processors).
class TtvAPIThing {
 public:
  TtvAPIThing();

  std::string UserName() const;      // at most 20 characters; empty when the system gives none
  std::string ComputerName() const;  // at most 15 characters
  // The folders a program is told about: the system's own (there is no Windows folder: "/"), the
  // system programs, the current folder and this process's private temp folder.
  std::string WindowsDirectory() const;
  std::string SystemDirectory() const;
  std::string CurrentDirectory() const;
  std::string TempPath() const;
  // The current UTC and local time as "dd/mm/yyyy hh:nn:ss".
  std::string SystemTime() const;
  std::string LocalTime() const;
  // There are no drive letters: always empty.
  std::string LogicalDrives() const { return {}; }
  int32_t PageSize() const { return pageSize_; }
  const std::string& ProcessorType() const { return processorType_; }
  int32_t NumberOfProcessors() const { return processors_; }
  // "<system name> Version <major>.<minor>\r\n (Build <release>: <version>)"; empty when unknown.
  std::string OSVersion() const;
  // The memory status, read afresh for each property: load in percent, sizes in bytes (capped at the
  // largest int32, as the fields are 32-bit).
  int32_t dwMemoryLoad() const;
  int32_t dwTotalPhys() const;
  int32_t dwAvailPhys() const;
  int32_t dwTotalPageFile() const;
  int32_t dwAvailPageFile() const;
  int32_t dwTotalVirtual() const;
  int32_t dwAvailVirtual() const;

  // The program's fixed version fields: the 11 32-bit fields a version block starts with (signature,
  // structure version, file version high/low, product version high/low, flags mask, flags, system, type,
  // subtype), filled from the version compiled into the program. Every file is this program's kind: a
  // file that does not exist leaves the fields unchanged and answers false.
  static bool GetFileVersion(const std::string& fileName, std::array<uint32_t, 11>& fields);

 private:
  int32_t pageSize_ = 0;
  std::string processorType_;
  int32_t processors_ = 0;
};

// Whether the screen works with a palette (8 bits per pixel or fewer): never on the displays this
// program runs on, so JPEG pictures are never reduced to the web palette.
extern bool PaletteDisplay;

}  // namespace vellum
