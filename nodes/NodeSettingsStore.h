#pragma once
// What the user keeps about each node: a device name, the node's baud rate, flow control and data
// mode, in "Manager.ini" (beside the executable or in the user's configuration folder, see
// FileLocations). One section per node, named by the node's IEEE
// address text as its row shows it (16 lowercase hex digits); keys "1" (name), "2" (baud-rate
// text), "3" (flow-control text, "1" or "0") and "4" (data-mode index, "%d"). There is no copy in
// memory: every call builds the file's path afresh and reads or writes the file.
//
// A node has stored settings when its key "1" reads back non-empty; otherwise keys "2" to "4" are
// not looked at.
//
// Values are stored raw (see IniFile). A profile value cannot hold a line break, so the store
// writes every CR and LF of a value as a space: the editor and any later writer go through it.

#include <QString>
#include <optional>
#include <utility>

#include "nodes/FileLocations.h"

namespace pellicor {

// A node's settings as the user keeps them: its name and the node's own serial settings. Each
// serial setting may be unknown: a stored value that is none of the table's (a hand-edited file),
// a missing key, or a data mode the device editor left unchosen.
struct NodeSettings {
    QString name;
    std::optional<int> baudIndex;      // into the baud-rate table; also the request's baud code
    std::optional<bool> flow;          // flow control on or off
    std::optional<int> dataModeIndex;  // into the data-mode table

    // What a node without stored settings gets: 9600 baud, flow control off, 8,N,1.
    static NodeSettings Defaults(QString name = {});

    // The table's texts ("19200", "8,E,1"); empty when unknown.
    QString baudText() const;
    QString dataModeText() const;
    // "19200 baud, flow control on, 8,E,1"; an unknown setting says so.
    QString description() const;

    bool operator==(const NodeSettings&) const = default;
};

// The texts of a node's row that the store supplies (columns 0 to 2), as stored.
struct NodeRowTexts {
    QString name;
    QString baudText;
    QString flowText;
};

class NodeSettingsStore {
  public:
    // folder: where Manager.ini lives (FileLocations::settingsDir), without a trailing separator.
    // Without a folder nothing is stored: a save fails, a node has no stored settings.
    explicit NodeSettingsStore(QString folder) : folder_(std::move(folder)) {}

    // The full path of Manager.ini (its bare name without a folder).
    QString filePath() const;

    // A value as the store writes it: a profile value holds no line break, so each CR and LF
    // becomes a space.
    static QString OneLine(QString value);

    // The node's settings, each serial setting known only when its stored value is one of the
    // table's: key "2" one of the six rate texts, key "3" "1" or "0", key "4" read as the
    // profile functions read a number, 0 to 5. Nothing when the node has no stored settings.
    std::optional<NodeSettings> Load(const QString& ieeeText) const;
    // Stores the settings as the request carries them (see SaveNodeSettings): an unknown rate as
    // "38400" (baud code 3), unknown flow control as "0", an unknown data mode as "-1" (0xFF).
    bool Save(const QString& ieeeText, const NodeSettings& settings,
              QString* error = nullptr) const;
    // Whether a node's stored name is exactly this (so a NODE argument can name a node).
    bool HasName(const QString& name) const;

    // Writes keys "1" to "4" of the node's section, in this order (a new section holds them in
    // this order), each CR and LF as a space. The folder, the file and the section are made when
    // missing. A failed save never leaves the file half written; it returns false and error (when
    // given) gets the system's reason.
    bool SaveNodeSettings(const QString& name, const QString& baudText, const QString& flowText,
                          const QString& ieeeText, int dataModeIndex,
                          QString* error = nullptr) const;

    // Keys "1" to "3" when the node has stored settings; nothing when it has none.
    std::optional<NodeRowTexts> LoadRowTexts(const QString& ieeeText) const;

    // Returns 1 and sets index to key "4" (index's incoming value when the key is missing) when
    // the node has stored settings; returns 0 and leaves index alone when it has none.
    int LoadNodeDataMode(const QString& ieeeText, int& index) const;

  private:
    QString folder_;
};

}  // namespace pellicor
