// Internal: the objects behind the simulated printer handles and device
// contexts, and the registry that counts them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/spooler_model.h"

namespace morvane::platform {

struct PrinterObject {
  sim::SimPrinter printer;
};

struct DeviceObject {
  sim::SimPrinter printer;
  std::vector<std::uint8_t> devmode;  // the record the context was made with
  sim::PageGeometry page;
  int stretch_mode = 1;  // BLACKONWHITE, the default of a new context
  // The document in progress.
  bool in_doc = false;
  bool in_page = false;
  int job = 0;
  std::string job_dir;
  std::string document;
  int pages = 0;
  std::vector<std::uint8_t> canvas;  // the page being drawn, greyscale
};

}  // namespace morvane::platform

namespace morvane::platform::sim {

// Registry of live handles (so a stale or doubled close is refused).
void register_printer(PrinterObject* p);
bool unregister_printer(PrinterObject* p);
bool printer_is_open(PrinterObject* p);
void register_device(DeviceObject* d);
bool unregister_device(DeviceObject* d);
bool device_is_open(DeviceObject* d);

// GetDeviceCaps as the simulated driver answers (forced answers applied).
int device_caps(const DeviceObject& d, int index);

// Writes the job.json of the document in progress with this status.
void write_job_info(const DeviceObject& d, const char* status);

}  // namespace morvane::platform::sim
