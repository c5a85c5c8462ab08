#pragma once
#include "platform/machine.h"
#include "strings/dos_block.h"
#include "strings/ils.h"

namespace vt {

// An ILS in a DOS memory block for the lifetime of the handle: a new object when made,
// destroyed (tables and pools freed) and its block given back with the handle.
class StringObject {
 public:
  StringObject() : far_(DosAllocate(sizeof(ILS))) {
    if (valid()) get().Construct();
  }
  ~StringObject() {
    if (!valid()) return;
    get().Destroy();
    DosFree(far_);
  }
  StringObject(const StringObject&) = delete;
  StringObject& operator=(const StringObject&) = delete;

  // False when DOS had no memory for the object.
  bool valid() const { return !far_.IsNull(); }
  FarPtr far() const { return far_; }
  ILS& get() const { return Machine::Current().memory().at<ILS>(far_); }
  ILS* operator->() const { return &get(); }

 private:
  FarPtr far_;
};

}  // namespace vt
