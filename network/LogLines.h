#pragma once
// The message log's lines for the replies it shows, as the program has always written them.

#include <QString>

#include "protocol/Commands.h"

namespace pellicor {

// "\r\n%02x%02x P0_0 ADC value:%02x%02x"
QString AdcLine(const AdcReply& reply);
// "\r\n%02x%02x Len:%02x" and " %02x" per data byte. The count byte is trusted: bytes the frame
// does not carry show as 00, so the line always holds as many bytes as the count says.
QString NodeDataLine(const NodeDataReply& reply);
// "\r\nBaud:%c%c": the two bytes as characters of the ANSI code page (Windows-1252), shown as
// the log shows any text (LogTextOfBytes). The line is a C string, so a zero byte ends it.
QString SetSerialLine(const SetSerialReply& reply);

}  // namespace pellicor
