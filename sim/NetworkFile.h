#pragma once
// Reads a simulated network from a small line-based text file, and the built-in sample network.
// Plain C++.
//
// Format: one item per line; blank lines and everything after '#' are ignored; an item is a word
// followed by key=value fields and flags, separated by blanks. Hex values take either case.
//
//   adapter ieee=00124b0001000000 pan=1234 channel=11 type=0 baud=9600 mode=8,N,1 delay=5
//       The adapter itself (at most one line; every field optional). ieee: 16 hex digits, most
//       significant first, as the program shows it. pan: 4 hex digits. channel: 11..26, or
//       mask=00000800 (8 hex digits) for any channel mask. type: the device type byte (0
//       coordinator). baud: a rate of the baud-rate table (4800 .. 115200); mode: a data mode
//       ("8,N,1" .. "8,O,2"); the adapter answers only at these. delay: milliseconds before each
//       reply. count: the count byte of its address-list reply when it should differ from the
//       number of listed nodes (0..255).
//
//   node short=796f ieee=00124b0001020304 type=2 adc=01ff children=1a2b,3c4d delay=20 silent
//       A node. short: 4 hex digits, as the program shows it (byte 0 first). type: 1 router,
//       2 end device (any byte). adc: the 4 hex digits of its ADC reply. children: short addresses
//       in the order its node-info reply gives them (any number; they need not be nodes of the
//       file). delay: its own reply delay. Flags: silent (answers nothing), no-info (answers the
//       node-type request but not the node-info request).
//       wave: the ADC value changes over time instead of staying at adc: sine, triangle, sawtooth
//       or square between two values (4 hex digits each) with a period in seconds
//       (wave=sine,0100,0300,60), or steps: the values of the node's replies in turn
//       (wave=steps,0001,0002,0003).
//
//   list 1a2b 2b3c 796f
//       The adapter's address list, in order. Without it the list holds every node that is no
//       node's child, in file order.

#include <optional>
#include <string>
#include <string_view>

#include "sim/AdapterModel.h"

namespace pellicor {

// The network described by text; on a bad line nothing, and error holds "name:line: reason".
std::optional<SimNetwork> ParseNetwork(std::string_view text, const std::string& name,
                                       std::string* error);
// The same from a file.
std::optional<SimNetwork> LoadNetworkFile(const std::string& path, std::string* error);

// Two routers and three end devices below the adapter (PAN ID 1234, channel 11, 9600 "8,N,1"):
// at the top level router 1a2b with the end devices 3c4d and 5e6f as children, router 2b3c, and
// end device 796f.
SimNetwork SampleNetwork();
// The sample as the file format writes it.
std::string SampleNetworkText();

}  // namespace pellicor
