/*
 * Turns typed hex into a request in one pass over groups separated by white space. Each group is
 * checked for hex digits, then for an even length, before its pairs join the byte list; the first
 * bad group ends the parse with an error and an empty frame.
 */
#include "capture/TypedFrame.h"

#include <QList>

namespace pellicor {

TypedFrame ParseTypedFrame(QStringView text) {
    const QString kExample = QStringLiteral("for example 4D 79 6F");
    Bytes bytes;
    // Must outlive the loop below, since the groups are views into it.
    const QString clean = text.toString().simplified();  // any white space between bytes
    const auto groups = QStringView(clean).split(u' ', Qt::SkipEmptyParts);
    if (groups.isEmpty()) {
        return {{},
                QStringLiteral("Type a command code and its payload in hex, %1.").arg(kExample)};
    }
    for (const QStringView group : groups) {
        for (const QChar c : group) {
            // Anything past ASCII becomes NUL before the narrowing: U+0134 cut to one byte would
            // pass as 0x34, the digit 4.
            if (HexDigitValue(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\0') > 15) {
                return {{},
                        QStringLiteral("Refused: \"%1\" is not hex. Type a command code and its "
                                       "payload as hex bytes, %2.")
                            .arg(group.toString(), kExample)};
            }
        }
        if (group.size() % 2 != 0) {
            return {{},
                    QStringLiteral("Refused: \"%1\" is not whole bytes: each byte takes two hex "
                                   "digits.")
                        .arg(group.toString())};
        }
        for (qsizetype i = 0; i < group.size(); i += 2) {
            bytes.push_back(HexPairToByte(static_cast<char>(group[i].unicode()),
                                          static_cast<char>(group[i + 1].unicode())));
        }
    }
    // At least one pair was read by now, so the subtraction cannot wrap; 4D 79 6F gives 2.
    const std::size_t payload = bytes.size() - 1;
    if (payload > kMaxPayload) {
        return {
            {},
            QStringLiteral("Refused: %1 payload bytes; a frame holds at most 255.").arg(payload)};
    }
    return {BuildRequest(bytes[0], std::span(bytes).subspan(1)), {}};
}

}  // namespace pellicor
