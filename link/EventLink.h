#pragma once
// A ByteLink that tells when bytes arrive, so that nothing has to wait blocked for them: the
// serial device (PortDevice) and the main window's SerialPort both are one. Plain C++.

#include <functional>

#include "link/ByteLink.h"

namespace pellicor {

class EventLink : public ByteLink {
  public:
    // Called on the owning thread whenever new bytes have arrived (the handler drains them with
    // readByte(0)); bytes that were already waiting when it was set are not announced again. An
    // empty function disconnects.
    virtual void setArrivalHandler(std::function<void()> handler) = 0;
};

}  // namespace pellicor
