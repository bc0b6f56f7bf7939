#pragma once
// What went wrong, as the core reports it to the front ends: a kind, which is what a front end
// decides by (the command line's exit code, whether the status line has already said it), and the
// text the user is shown for it. The texts are the program's own and stay exactly as they are; a
// front end shows them and never compares them.

#include <QString>
#include <string>

#include "link/PortDevice.h"

namespace pellicor {

enum class ErrorKind {
    PortLost,      // the port went away (the adapter was unplugged, the peer is gone)
    WriteFailed,   // a write to the port failed; the port is still there
    NoReply,       // nothing answered within the bound
    FileError,     // a file could not be opened, read, created or written
    NoFileChosen,  // a file transfer without a file
};

struct SessionError {
    ErrorKind kind;
    QString text;
};

// A request the port did not take ("writefile error": discovery, the device editor's OK).
inline SessionError WriteFileError() {
    return {ErrorKind::WriteFailed, QStringLiteral("writefile error")};
}

// The send's request or one of the file's chunks was not taken.
inline SessionError FileTransferError() {
    return {ErrorKind::WriteFailed, QStringLiteral("File transfer error")};
}

// A send with an empty "File path:".
inline SessionError NoFileChosenError() {
    return {ErrorKind::NoFileChosen, QStringLiteral("Please select a file.")};
}

// The adapter did not answer the identity request.
inline SessionError NoDeviceError() {
    return {ErrorKind::NoReply, QStringLiteral("No device detected")};
}

// The port's device went away ("The port COM3 was closed: the device is gone").
inline SessionError PortGoneError(const std::string& portName) {
    return {ErrorKind::PortLost, QString::fromStdString(PortGoneText(portName))};
}

}  // namespace pellicor
