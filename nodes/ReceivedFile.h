#pragma once
// Saving the file blocks (command 0x46) that the adapter delivers: a block of kind 1 or 5 starts
// the received file anew, kinds 2 and 4 add to it, any other kind is ignored. The file is
// "FileRecive.txt" in the data folder unless a name is given; the data folder is made when a
// block starts a file. Without a data folder (empty) nothing is saved: every block is an error.

#include <QString>
#include <optional>
#include <variant>

#include "nodes/FileLocations.h"
#include "protocol/Commands.h"

namespace pellicor {

struct SavedBlock {
    QString path;          // the file the block went to
    bool started = false;  // the block started the file anew
    qsizetype bytes = 0;
};

struct BlockError {
    QString text;  // "Cannot create file "...": reason"
};

// Nothing when the block's kind carries no file data; else where it went or why it could not.
std::optional<std::variant<SavedBlock, BlockError>> SaveFileBlock(const QString& dataDir,
                                                                  const QString& typedName,
                                                                  const FileDataBlock& block);

}  // namespace pellicor
