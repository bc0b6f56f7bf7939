// What an incoming frame does: it feeds the discovery (address list, node types, node details),
// adds or updates list rows when a node announces itself, writes lines into the "Message
// receive" log, or hands a file block to the file transfer.

#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <span>

#include "app/CPellicorDlg.h"
#include "app/ListRows.h"
#include "ui/MessageLog.h"

namespace pellicor {

namespace {

QString Hex2(std::uint8_t b) {
    return QString::asprintf("%02x", static_cast<unsigned>(b));
}

// "\r\n%02x%02x P0_0 ADC value:%02x%02x"
QString AdcLine(const AdcReply& r) {
    return QStringLiteral("\r\n") + Hex2(r.address[0]) + Hex2(r.address[1]) +
           QStringLiteral(" P0_0 ADC value:") + Hex2(r.value[0]) + Hex2(r.value[1]);
}

// "\r\n%02x%02x Len:%02x" and " %02x" per data byte. The count byte is trusted: bytes the frame
// does not carry show as 00, so the line always holds as many bytes as the count says.
QString NodeDataLine(const NodeDataReply& r) {
    QString line = QStringLiteral("\r\n") + Hex2(r.address[0]) + Hex2(r.address[1]) +
                   QStringLiteral(" Len:") + Hex2(r.count);
    line.reserve(line.size() + 3 * static_cast<qsizetype>(r.data.size()));
    for (std::uint8_t b : r.data)
        line += QLatin1Char(' ') + Hex2(b);
    return line;
}

// "\r\nBaud:%c%c": the two bytes as characters. The line is a C string, so a zero byte ends it.
QString SetSerialLine(const SetSerialReply& r) {
    QString line = QStringLiteral("\r\nBaud:");
    for (char c : r.text) {
        if (c == '\0')
            break;
        line += QChar::fromLatin1(c);
    }
    return line;
}

}  // namespace

void CPellicorDlg::OnFrameReceived(const Frame& frame) {
    lastFrame_.assign(frame);

    // The working copy: LastFrame's valid bytes, zeros behind them.
    std::vector<std::uint8_t> copy(kFrameCapacity, 0);
    const auto valid = static_cast<std::size_t>(
        std::clamp<std::int32_t>(lastFrame_.length, 0, static_cast<std::int32_t>(kFrameCapacity)));
    std::copy_n(lastFrame_.bytes.begin(), valid, copy.begin());

    OnNodeAnnounce(copy);

    const PayloadReader reader(copy);
    switch (reader.command()) {
        case CMD_ADDRESS_LIST:
            // Reads LastFrame itself, before this handler goes on.
            StoreAddressList();
            break;
        case CMD_NODE_TYPE:
            AppendNodeType(nodeTable_, reader);
            break;
        case CMD_NODE_INFO:
            FillNodeInfo(nodeTable_, reader);
            break;
        case CMD_ADC:
            AppendLog(AdcLine(DecodeAdc(reader)));
            break;
        case CMD_NODE_DATA:
            AppendLog(NodeDataLine(DecodeNodeData(reader)));
            break;
        case CMD_SET_SERIAL:
            AppendLog(SetSerialLine(DecodeSetSerial(reader)));
            break;
        case CMD_FILE_DATA:
            SaveFileBlock(copy);
            break;
        default:
            break;
    }
}

void CPellicorDlg::OnNodeAnnounce(const std::vector<std::uint8_t>& copy) {
    const PayloadReader reader(copy);
    if (reader.command() != CMD_NODE_ANNOUNCE)
        return;

    const NodeAnnounce node = DecodeNodeAnnounce(reader);
    QTreeWidget* list = listForDeviceType(node.deviceType);
    if (list == nullptr)
        return;

    // A row is the announced node when all eight bytes of its "MAC address" text match the
    // announced IEEE address (the text is most significant byte first, the frame least).
    const int n = RowCount(list);
    for (int row = 0; row < n; ++row) {
        const QString rowIeee = CellText(list, row, column::kMacAddress);
        const std::string text = rowIeee.left(16).toStdString();
        bool same = true;
        for (std::size_t k = 0; k < 8 && same; ++k) {
            same = HexPairAt(text, k) == node.ieee[7 - k];
        }
        if (!same)
            continue;
        SetCellText(list, row, column::kShortAddress,
                    QString::fromStdString(ShortAddressText(node.address)));
        LoadNodeRow(node.deviceType, row, rowIeee);
        return;
    }
    AddNodeRow(list, node.deviceType, node.address, node.ieee);
}

void CPellicorDlg::AppendLog(const QString& line) {
    messageLog_->append(line);
}

}  // namespace pellicor
