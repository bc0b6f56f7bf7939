-- Wireshark dissector for Pellicor captures: the serial line between Pellicor and a ZigBee host
-- adapter, saved by Pellicor's frame console ("Save Capture As...") or by
-- `pellicor-cli listen --capture FILE`.
--
-- A capture is pcapng with one interface of the user link type DLT_USER0 (147). Every packet is
-- one record of the line, with its time and its direction in the packet flags (inbound: from the
-- adapter, outbound: to the adapter). Its data starts with a pseudo-header of four bytes:
--
--   byte 0  version of the pseudo-header, 1
--   byte 1  record kind: 0 frame, 1 not a frame, 2 raw data, 3 cut short (any other kind is
--           shown as not known, with its bytes)
--   byte 2  flags: bit 0 set = from the adapter (clear = to the adapter),
--                  bit 1 set = the frame's check byte is wrong (as Pellicor found it)
--   byte 3  0 (reserved)
--
-- followed by the record's bytes as they were on the line:
--   frame        02, direction (00 to the adapter, 10 from it), command, length N, N payload
--                bytes, check byte (XOR of direction, command, length and payload)
--   not a frame  bytes the receiver skipped while it hunted for a start byte
--   raw data     a chunk of a file sent after a file-send request, outside any frame
--   cut short    the part of a frame that went out (a write failed half way) or came in (the
--                receiver started afresh or stopped before its check byte)
--
-- So a run of bytes that happens to start with 02 is never taken for a frame. This dissector
-- decodes the frames and verifies the check byte itself, as Pellicor does: a frame's check byte
-- is its last byte, right when it is the XOR of the bytes from the direction byte to the one
-- before it and the length byte matches the frame. An expert note says when it is wrong, and
-- when the length byte disagrees with the frame (bytes beyond its payload are shown as trailing
-- bytes).
--
-- Installed by the pellicor package into Wireshark's global Lua plugin folder; to use it from
-- elsewhere: wireshark -X lua_script:pellicor.lua capture.pcapng

local pellicor = Proto("pellicor", "Pellicor serial line")

local kinds = { [0] = "frame", [1] = "not a frame", [2] = "raw data", [3] = "cut short" }
local directions = { [0x00] = "to the adapter", [0x10] = "from the adapter" }
-- The command set's names as Pellicor's command rows have them (protocol/CommandSet); its tests
-- fail when the two differ.
local commands = {
    [0x01] = "CMD_IDENTIFY",
    [0x11] = "CMD_NODE_INFO",
    [0x13] = "CMD_ADDRESS_LIST",
    [0x15] = "CMD_NODE_TYPE",
    [0x43] = "CMD_NODE_DATA",
    [0x46] = "CMD_FILE_DATA",
    [0x4A] = "CMD_SET_SERIAL",
    [0x4D] = "CMD_ADC",
    [0x56] = "CMD_FILE_SEND",
    [0x5E] = "CMD_ADD_SHORT_ADDRESS",
    [0x9C] = "CMD_DIGITAL",
    [0xF2] = "CMD_SET_PAN_ID",
    [0xF3] = "CMD_SET_CHANNEL_MASK",
    [0xF9] = "CMD_NODE_ANNOUNCE",
}
local device_types = { [0] = "coordinator", [1] = "router", [2] = "end device" }
local bauds = { [0] = "4800", [1] = "9600", [2] = "19200", [3] = "38400", [4] = "57600",
                [5] = "115200" }

local f = {
    version = ProtoField.uint8("pellicor.header.version", "Pseudo-header version"),
    kind = ProtoField.uint8("pellicor.kind", "Record kind", base.DEC, kinds),
    flags = ProtoField.uint8("pellicor.header.flags", "Flags", base.HEX),
    from_adapter = ProtoField.bool("pellicor.header.from_adapter", "From the adapter", 8, nil, 0x01),
    bad_check_flag = ProtoField.bool("pellicor.header.bad_check", "Check byte found wrong", 8, nil, 0x02),
    start = ProtoField.uint8("pellicor.start", "Start", base.HEX),
    direction = ProtoField.uint8("pellicor.direction", "Direction", base.HEX, directions),
    command = ProtoField.uint8("pellicor.command", "Command", base.HEX, commands),
    length = ProtoField.uint8("pellicor.length", "Length", base.DEC),
    payload = ProtoField.bytes("pellicor.payload", "Payload"),
    check = ProtoField.uint8("pellicor.check", "Check byte", base.HEX),
    check_status = ProtoField.string("pellicor.check.status", "Check byte status"),
    short = ProtoField.uint16("pellicor.short", "Short address", base.HEX),
    ieee = ProtoField.string("pellicor.ieee", "IEEE address"),
    device_type = ProtoField.uint8("pellicor.device_type", "Device type", base.DEC, device_types),
    child_count = ProtoField.uint8("pellicor.child_count", "Children", base.DEC),
    child = ProtoField.uint16("pellicor.child", "Child", base.HEX),
    count = ProtoField.uint8("pellicor.count", "Count", base.DEC),
    address = ProtoField.uint16("pellicor.address", "Short address listed", base.HEX),
    adc = ProtoField.uint16("pellicor.adc", "ADC value", base.HEX),
    data_count = ProtoField.uint8("pellicor.data.count", "Data bytes", base.DEC),
    data = ProtoField.bytes("pellicor.data", "Data"),
    unread = ProtoField.bytes("pellicor.file.unread", "Not read by the program"),
    block_kind = ProtoField.uint8("pellicor.file.kind", "Block kind", base.DEC,
        { [1] = "new file", [2] = "append", [4] = "append", [5] = "new file" }),
    serial_text = ProtoField.string("pellicor.serial.text", "Characters"),
    baud = ProtoField.uint8("pellicor.serial.baud", "Baud code", base.DEC, bauds),
    flow = ProtoField.uint8("pellicor.serial.flow", "Flow control", base.DEC, { [0] = "off", [1] = "on" }),
    mode = ProtoField.uint8("pellicor.serial.mode", "Data mode byte", base.DEC),
    option = ProtoField.uint8("pellicor.option", "Add short address", base.DEC),
    pan = ProtoField.uint16("pellicor.pan", "PAN ID", base.HEX),
    mask = ProtoField.uint32("pellicor.channel_mask", "Channel mask", base.HEX),
    raw = ProtoField.bytes("pellicor.raw", "Bytes"),
    trailing = ProtoField.bytes("pellicor.trailing", "Trailing bytes (beyond the length byte's payload)"),
}
pellicor.fields = {}
for _, field in pairs(f) do
    table.insert(pellicor.fields, field)
end

local e_bad_check = ProtoExpert.new("pellicor.check.bad", "Wrong check byte",
    expert.group.CHECKSUM, expert.severity.ERROR)
local e_short = ProtoExpert.new("pellicor.payload.short", "Payload shorter than the command's layout",
    expert.group.MALFORMED, expert.severity.WARN)
local e_not_frame = ProtoExpert.new("pellicor.not_frame", "Bytes that made no frame",
    expert.group.PROTOCOL, expert.severity.NOTE)
local e_cut_short = ProtoExpert.new("pellicor.cut_short", "Frame cut short",
    expert.group.MALFORMED, expert.severity.WARN)
local e_length = ProtoExpert.new("pellicor.length.wrong", "Length byte does not match the frame",
    expert.group.MALFORMED, expert.severity.WARN)
local e_unknown_kind = ProtoExpert.new("pellicor.kind.unknown", "Record kind not known",
    expert.group.UNDECODED, expert.severity.WARN)
pellicor.experts = { e_bad_check, e_short, e_not_frame, e_cut_short, e_length, e_unknown_kind }

local function hex2(v) return string.format("%02x", v) end

-- The short address as the program shows it: byte 0 first.
local function short_text(tvb) return hex2(tvb(0, 1):uint()) .. hex2(tvb(1, 1):uint()) end

-- The IEEE address as the program shows it: most significant byte first (it arrives least first).
local function ieee_text(tvb)
    local s = ""
    for i = 7, 0, -1 do s = s .. hex2(tvb(i, 1):uint()) end
    return s
end

local function plural(n, one, many) return n .. " " .. (n == 1 and one or many) end

-- Characters as the program shows them: printable ASCII as it is, any other byte as <hh> (so a
-- zero byte does not end the text).
local function char_text(tvb)
    local s = ""
    for i = 0, tvb:len() - 1 do
        local c = tvb(i, 1):uint()
        if c >= 0x20 and c < 0x7f then s = s .. string.char(c) else s = s .. "<" .. hex2(c) .. ">" end
    end
    return s
end

-- Adds the payload's fields of a command; returns a summary for the Info column.
local function dissect_payload(cmd, request, p, tree)
    local n = p and p:len() or 0
    local function need(bytes)
        if n < bytes then
            tree:add_proto_expert_info(e_short,
                string.format("Payload of %d bytes, the layout has %d", n, bytes))
            return false
        end
        return true
    end
    local function add_short(at) tree:add(f.short, p(at, 2)) return short_text(p(at, 2)) end

    if request then
        if cmd == 0x01 then return "identify request"
        elseif cmd == 0x13 then return "address list request"
        elseif cmd == 0x11 or cmd == 0x15 or cmd == 0x4D or cmd == 0x56 or cmd == 0x9C then
            if not need(2) then return commands[cmd] end
            local s = add_short(0)
            local what = { [0x11] = "node info request ", [0x15] = "node type request ",
                           [0x4D] = "ADC request ", [0x56] = "file send to ",
                           [0x9C] = "digital request " }
            return what[cmd] .. s
        elseif cmd == 0x4A then
            if not need(5) then return "set serial" end
            local s = add_short(0)
            tree:add(f.baud, p(2, 1))
            tree:add(f.flow, p(3, 1))
            tree:add(f.mode, p(4, 1))
            return string.format("set serial %s: baud code %d, flow control %d, data mode %d",
                s, p(2, 1):uint(), p(3, 1):uint(), p(4, 1):uint())
        elseif cmd == 0x5E then
            if not need(1) then return "add short address" end
            tree:add(f.option, p(0, 1))
            return "add short address " .. p(0, 1):uint()
        elseif cmd == 0xF2 then
            if not need(2) then return "set PAN ID" end
            tree:add(f.pan, p(0, 2))  -- most significant byte first
            return "set PAN ID " .. string.format("%04x", p(0, 2):uint())
        elseif cmd == 0xF3 then
            if not need(4) then return "set channel mask" end
            tree:add(f.mask, p(0, 4))
            return "set channel mask " .. string.format("%08x", p(0, 4):uint())
        end
        return string.format("command %02x request, %s", cmd, plural(n, "payload byte", "payload bytes"))
    end

    if cmd == 0x01 then
        if not need(15) then return "identity" end
        tree:add(f.ieee, p(0, 8), ieee_text(p(0, 8)))
        tree:add_le(f.pan, p(8, 2))  -- least significant byte first
        tree:add(f.mask, p(10, 4))
        tree:add(f.device_type, p(14, 1))
        return string.format("identity: IEEE %s, PAN ID %04x, channel mask %08x", ieee_text(p(0, 8)),
            p(8, 2):le_uint(), p(10, 4):uint())
    elseif cmd == 0x11 then
        if not need(11) then return "node info" end
        local s = add_short(0)
        tree:add(f.ieee, p(2, 8), ieee_text(p(2, 8)))
        tree:add(f.child_count, p(10, 1))
        local c = p(10, 1):uint()
        for i = 0, c - 1 do
            if 11 + 2 * i + 2 > n then break end
            tree:add(f.child, p(11 + 2 * i, 2))
        end
        return string.format("node info %s: IEEE %s, %s", s, ieee_text(p(2, 8)),
            plural(c, "child", "children"))
    elseif cmd == 0x13 then
        if not need(1) then return "address list" end
        tree:add(f.count, p(0, 1))
        local c = p(0, 1):uint()
        local list = ""
        for i = 0, c - 1 do
            if 1 + 2 * i + 2 > n then break end
            tree:add(f.address, p(1 + 2 * i, 2))
            list = list .. " " .. short_text(p(1 + 2 * i, 2))
        end
        return "address list: " .. plural(c, "node", "nodes") .. list
    elseif cmd == 0x15 then
        if not need(3) then return "node type" end
        local s = add_short(0)
        tree:add(f.device_type, p(2, 1))
        return "node type " .. s .. ": " .. (device_types[p(2, 1):uint()] or ("device type " .. p(2, 1):uint()))
    elseif cmd == 0x43 then
        if not need(3) then return "node data" end
        local s = add_short(0)
        tree:add(f.data_count, p(2, 1))
        local c = math.min(p(2, 1):uint(), n - 3)
        if c > 0 then tree:add(f.data, p(3, c)) end
        return "node data " .. s .. ": " .. plural(p(2, 1):uint(), "byte", "bytes")
    elseif cmd == 0x46 then
        if not need(3) then return "file block" end
        tree:add(f.unread, p(0, 2))
        tree:add(f.block_kind, p(2, 1))
        if n > 3 then tree:add(f.data, p(3, n - 3)) end
        return string.format("file block kind %d: %s", p(2, 1):uint(),
            plural(n - 3, "data byte", "data bytes"))
    elseif cmd == 0x4A then
        if not need(2) then return "set serial reply" end
        local text = char_text(p(0, 2))
        tree:add(f.serial_text, p(0, 2), text)
        return "set serial reply \"" .. text .. "\""
    elseif cmd == 0x4D then
        if not need(4) then return "ADC reply" end
        local s = add_short(0)
        tree:add(f.adc, p(2, 2))
        return string.format("ADC reply %s value %04x", s, p(2, 2):uint())
    elseif cmd == 0xF9 then
        if not need(11) then return "node announce" end
        local s = add_short(0)
        tree:add(f.ieee, p(2, 8), ieee_text(p(2, 8)))
        tree:add(f.device_type, p(10, 1))
        return string.format("node announce %s: IEEE %s, %s", s, ieee_text(p(2, 8)),
            device_types[p(10, 1):uint()] or ("device type " .. p(10, 1):uint()))
    end
    return string.format("command %02x, %s", cmd, plural(n, "payload byte", "payload bytes"))
end

function pellicor.dissector(tvb, pinfo, root)
    if tvb:len() < 4 then return 0 end
    pinfo.cols.protocol = "Pellicor"
    local tree = root:add(pellicor, tvb(), "Pellicor serial line")
    local header = tree:add(tvb(0, 4), "Pseudo-header")
    header:add(f.version, tvb(0, 1))
    header:add(f.kind, tvb(1, 1))
    local flags = header:add(f.flags, tvb(2, 1))
    flags:add(f.from_adapter, tvb(2, 1))
    flags:add(f.bad_check_flag, tvb(2, 1))
    if tvb(0, 1):uint() ~= 1 then
        pinfo.cols.info = "pseudo-header version " .. tvb(0, 1):uint() .. " (not known)"
        return tvb:len()
    end
    local kind = tvb(1, 1):uint()
    local from_adapter = bit.band(tvb(2, 1):uint(), 1) ~= 0
    local side = from_adapter and "from the adapter" or "to the adapter"
    pinfo.cols.src = from_adapter and "adapter" or "Pellicor"
    pinfo.cols.dst = from_adapter and "Pellicor" or "adapter"
    local bytes = tvb(4)
    local n = bytes:len()

    if kind > 3 then
        -- A kind of record this dissector does not know (a newer Pellicor's): its bytes only.
        tree:add(f.raw, bytes)
        tree:add_proto_expert_info(e_unknown_kind, string.format("Record kind %d (not known)", kind))
        pinfo.cols.info = string.format("%s record kind %d (not known): %s", side, kind,
            plural(n, "byte", "bytes"))
        return tvb:len()
    end

    if kind == 1 or kind == 2 then
        tree:add(f.raw, bytes)
        if kind == 1 then tree:add_proto_expert_info(e_not_frame) end
        pinfo.cols.info = string.format("%s %s: %s", side, kinds[kind], plural(n, "byte", "bytes"))
        return tvb:len()
    end

    -- A frame, or the part of one that was cut short.
    local whole = kind == 0
    if n >= 1 then tree:add(f.start, bytes(0, 1)) end
    if n >= 2 then tree:add(f.direction, bytes(1, 1)) end
    if n < 4 or (whole and n < 5) then
        if whole then
            tree:add_proto_expert_info(e_length, string.format("Frame of %s: no room for a length and a check byte",
                plural(n, "byte", "bytes")))
            pinfo.cols.info = string.format("%s frame of %s", side, plural(n, "byte", "bytes"))
        else
            tree:add_proto_expert_info(e_cut_short, string.format("Frame cut short after %s", plural(n, "byte", "bytes")))
            pinfo.cols.info = string.format("%s cut short: %s", side, plural(n, "byte", "bytes"))
        end
        return tvb:len()
    end
    local cmd = bytes(2, 1):uint()
    tree:add(f.command, bytes(2, 1))
    local length_item = tree:add(f.length, bytes(3, 1))
    local len = bytes(3, 1):uint()
    -- A whole frame ends in its check byte, its last byte, whatever its length byte says (as
    -- Pellicor reads it): the payload bytes are those before it, up to the length byte's count.
    local held = whole and n - 5 or n - 4
    local have = math.min(len, held)
    local summary
    if have > 0 then
        local payload_tree = tree:add(f.payload, bytes(4, have))
        summary = dissect_payload(cmd, not from_adapter, bytes(4, have):tvb(), payload_tree)
    else
        summary = dissect_payload(cmd, not from_adapter, nil, tree)
    end
    if not whole then
        tree:add_proto_expert_info(e_cut_short, string.format("Frame cut short: %d of %d bytes", n, len + 5))
        pinfo.cols.info = string.format("%s cut short: %s", side, summary)
        return tvb:len()
    end

    local info = string.format("%s %s", side, summary)
    if held > len then
        tree:add(f.trailing, bytes(4 + len, held - len))
    end
    if held ~= len then
        length_item:add_proto_expert_info(e_length,
            string.format("Length byte %d, the frame holds %s", len, plural(held, "payload byte", "payload bytes")))
        info = info .. string.format(" [length byte %d, %s]", len, plural(held, "payload byte", "payload bytes"))
    end

    -- Right when it is the XOR of the bytes from the direction byte to the one before it, and the
    -- length byte matches the frame (Pellicor's verdict, also in the pseudo-header's flag).
    local expected = 0
    for i = 1, n - 2 do expected = bit.bxor(expected, bytes(i, 1):uint()) end
    local check = bytes(n - 1, 1):uint()
    local check_item = tree:add(f.check, bytes(n - 1, 1))
    if check == expected and held == len then
        tree:add(f.check_status, "right"):set_generated()
    elseif check == expected then
        tree:add(f.check_status, "wrong"):set_generated()
        check_item:add_proto_expert_info(e_bad_check,
            string.format("Check byte %02x judged wrong: the length byte does not match the frame", check))
        info = info .. string.format(" [check byte %02x judged wrong]", check)
    else
        tree:add(f.check_status, "wrong"):set_generated()
        check_item:add_proto_expert_info(e_bad_check,
            string.format("Wrong check byte %02x, should be %02x", check, expected))
        info = info .. string.format(" [bad check byte %02x, should be %02x]", check, expected)
    end
    pinfo.cols.info = info
    return tvb:len()
end

DissectorTable.get("wtap_encap"):add((wtap_encaps or wtap).USER0, pellicor)
