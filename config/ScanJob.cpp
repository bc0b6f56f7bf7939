#include "config/ScanJob.h"

#include <algorithm>

#include "link/JobWaits.h"
#include "protocol/Commands.h"
#include "protocol/Tables.h"

namespace pellicor {

namespace {

constexpr std::uint32_t kSettleMs = 75;  // pause after each identity request
constexpr std::uint32_t kReadMs = 1000;  // bound of each reply read
constexpr std::size_t kReplyBytes = 20;  // a reply read ends with this many bytes

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void ScanJob::Close() {
    if (port_) {
        port_->setLostHandler({});
        port_->setArrivalHandler({});
        port_->close();
        port_.reset();
    }
}

QCoro::Task<> ScanJob::Run() {
    const int bauds = static_cast<int>(kBaudRateTable.size());
    const int modes = static_cast<int>(kDataModeTable.size());
    const int perPort = bauds * modes;
    const int total = static_cast<int>(ctx_.portNames.size()) * perPort;
    const Bytes request = IdentifyRequest();

    for (std::size_t entry = 0; entry < ctx_.portNames.size() && !runner_.stopped(); ++entry) {
        const std::string& name = ctx_.portNames[entry];
        port_ = ctx_.ports.createDevice();
        if (!port_->open(name)) {
            port_.reset();
            continue;  // a port that cannot be opened is skipped without a word
        }
        portName_ = name;
        port_->setLostHandler([this] { runner_.portLost(); });

        for (int attempt = 0; attempt < perPort; ++attempt) {
            const int baud = attempt / modes;
            const int mode = attempt % modes;
            if (ctx_.progress) {
                ctx_.progress(JobProgress{
                    QStringLiteral("Scanning %1 at %2, %3 (%4 of %5)")
                        .arg(QString::fromStdString(name), Text(kBaudRateTable[baud].text),
                             Text(kDataModeTable[mode].text))
                        .arg(attempt + 1)
                        .arg(perPort),
                    static_cast<int>(entry) * perPort + attempt, total});
            }
            if (ctx_.configure)
                ctx_.configure(*port_, baud, mode);
            std::fill(ctx_.reply.begin(), ctx_.reply.end(), std::uint8_t{0});
            DiscardPendingInput(*port_);
            port_->write(request);  // a failed write shows as no answer
            if (!co_await Pause(ctx_.clock, runner_.stopSwitch(), kSettleMs))
                break;
            co_await ReadBytes(*port_, ctx_.clock, runner_.stopSwitch(), ctx_.reply, kReplyBytes,
                               kReadMs);
            if (runner_.stopped())
                break;
            if (ctx_.showIdentity && ctx_.showIdentity()) {
                found_ = ScanFind{static_cast<int>(entry), baud, mode};
                break;
            }
        }
        Close();
        if (runner_.stopped() || found_)
            break;
    }
    runner_.finish();
}

}  // namespace pellicor
