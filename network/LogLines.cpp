#include "network/LogLines.h"

#include "log/LogBook.h"

namespace pellicor {

namespace {

QString Hex2(std::uint8_t b) {
    return QString::asprintf("%02x", static_cast<unsigned>(b));
}

}  // namespace

QString AdcLine(const AdcReply& r) {
    return QStringLiteral("\r\n") + Hex2(r.address[0]) + Hex2(r.address[1]) +
           QStringLiteral(" P0_0 ADC value:") + Hex2(r.value[0]) + Hex2(r.value[1]);
}

QString NodeDataLine(const NodeDataReply& r) {
    QString line = QStringLiteral("\r\n") + Hex2(r.address[0]) + Hex2(r.address[1]) +
                   QStringLiteral(" Len:") + Hex2(r.count);
    // Each data byte adds three characters, a space and two hex digits, so the appends below fit
    // the reserved room.
    line.reserve(line.size() + 3 * static_cast<qsizetype>(r.data.size()));
    for (std::uint8_t b : r.data)
        line += QLatin1Char(' ') + Hex2(b);
    return line;
}

QString SetSerialLine(const SetSerialReply& r) {
    QByteArray text;
    for (char c : r.text) {
        if (c == '\0')
            break;
        text += c;
    }
    return QStringLiteral("\r\nBaud:") + LogTextOfBytes(text);
}

}  // namespace pellicor
