#pragma once
// A frame typed in the frame console: a command code and its payload as hex bytes ("4D 79 6F",
// "4d796f"), made into the whole request (start byte, direction 0x00, command, length, payload,
// check byte) or refused with the reason. Qt Core only.

#include <QString>
#include <QStringView>

#include "protocol/Commands.h"

namespace pellicor {

struct TypedFrame {
    Bytes frame;    // the whole request; empty when refused
    QString error;  // why it is refused; empty when it is not
};

TypedFrame ParseTypedFrame(QStringView text);

}  // namespace pellicor
