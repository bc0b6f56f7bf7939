// A capture file as Open Capture reads it (a file users receive from others): arbitrary bytes into
// the pcapng reader, and every record it gives into the frame console's table as Open Capture
// fills it, each cell of every row read.
//
// Checked: the reader ends with a reason or with every record; it hands over exactly the records
// it counts, none longer than the file; a record it gives is written again (as Save Capture As
// writes it) and read back the same. The sanitizers check every read and write.

#include <QBuffer>
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "capture/FrameConsoleModel.h"
#include "capture/FrameText.h"
#include "capture/Pcapng.h"
#include "link/Clock.h"

using namespace pellicor;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::vector<FrameRecord> Read(const QByteArray& bytes, CaptureInfo* info, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<FrameRecord> records;
    *error = ReadCapture(
        buffer, [&](FrameRecord&& record) { records.push_back(std::move(record)); }, info);
    return records;
}

// Times that a capture's microseconds hold (later ones wrap when written again).
bool TimeWritable(std::int64_t ms) {
    return ms >= 0 && static_cast<std::uint64_t>(ms) <= UINT64_MAX / 1000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CaptureInfo info;
    QString error;
    const std::vector<FrameRecord> records = Read(input, &info, &error);
    Require(static_cast<std::int64_t>(records.size()) == info.records);
    Require(info.records + info.skipped <= static_cast<std::int64_t>(size) / 32);
    for (const FrameRecord& record : records) {
        Require(record.bytes.size() <= size);
        Require(static_cast<std::uint8_t>(record.kind) <= 3);
    }

    // Written again and read back: the same records.
    QByteArray again = CaptureHeader();
    std::vector<FrameRecord> writable;
    for (const FrameRecord& record : records) {
        if (!TimeWritable(record.timeMs))
            continue;
        AppendPacket(again, record);
        writable.push_back(record);
    }
    CaptureInfo againInfo;
    QString againError;
    Require(Read(again, &againInfo, &againError) == writable);
    Require(againError.isEmpty() && againInfo.skipped == 0);

    // The frame console's table as Open Capture fills it.
    VirtualClock clock;
    FrameConsoleModel model(clock);
    for (const FrameRecord& record : records)
        model.append(record);
    model.commit();
    Require(static_cast<std::size_t>(model.rowCount()) == records.size());
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            model.data(index, Qt::DisplayRole);
            model.data(index, Qt::ToolTipRole);
            model.data(index, FrameConsoleModel::AttentionRole);
        }
    }
    model.find(QStringLiteral("79 6f"), 0);
    model.find(QStringLiteral("reply"), 0, false);
    return 0;
}
